#pragma once

// Basic types and result codes of the host SDK stand-in.

#include <cstdint>

typedef int32_t AAX_Result;
typedef const char* AAX_CParamID;
typedef uint32_t AAX_CTypeID;

enum AAX_EError : AAX_Result
{
    AAX_SUCCESS = 0,
    AAX_ERROR_BAD_ARGUMENT = -333,           // the chunk's value list does not fit the record
    AAX_ERROR_RENDER_CHANNELS = -9989,       // offline render with unusable channels or window
    AAX_ERROR_UNKNOWN_DATA_BLOCK = -9994,    // custom data block not handled
    AAX_ERROR_INVALID_PARAMETER_ID = -20001,
    AAX_ERROR_NULL_OBJECT = -20004,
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
