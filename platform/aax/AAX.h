#pragma once

// Basic types and result codes of the host SDK stand-in.

#include <cstdint>

typedef int32_t AAX_Result;
typedef const char* AAX_CParamID;
typedef uint32_t AAX_CTypeID;
typedef int32_t AAX_CFieldIndex; // field of a processing context that a packet fills
typedef uint8_t AAX_CBoolean;    // 0 false, 1 true, as the host passes it

enum AAX_EError : AAX_Result
{
    AAX_SUCCESS = 0,
    AAX_ERROR_BAD_ARGUMENT = -333,        // a value or block that does not fit: the chunk's
                                          // value list does not fit the record, a custom data
                                          // block is too small, a value is not a number
    AAX_ERROR_RENDER_CHANNELS = -9989,    // offline render with unusable channels or window
    AAX_ERROR_UNKNOWN_DATA_BLOCK = -9994, // custom data block not handled
    AAX_ERROR_INVALID_PARAMETER_ID = -20001,
    AAX_ERROR_NULL_OBJECT = -20004, // a null pointer, or an object that could not be made
    AAX_ERROR_INVALID_STRING_CONVERSION = -20005, // a text that is no value of the parameter
    AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
    AAX_ERROR_INVALID_CHUNK_ID = -20007,
    AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,
    AAX_ERROR_UNIMPLEMENTED = -20009,
};

// A four-character code: the bytes of the value, most significant first, are the characters.
constexpr AAX_CTypeID AAX_FourCC(const char (&text)[5])
{
    return (static_cast<AAX_CTypeID>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<AAX_CTypeID>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<AAX_CTypeID>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<AAX_CTypeID>(static_cast<unsigned char>(text[3]));
}

// How a host presents a parameter's control.
enum AAX_EParameterType : int32_t
{
    AAX_eParameterType_Discrete = 0,
    AAX_eParameterType_Continuous = 1,
};

// Identifier of the master bypass parameter that the library looks for and leaves out of the
// saved state.
constexpr const char* cDefaultMasterBypassID = "MasterBypassID";
