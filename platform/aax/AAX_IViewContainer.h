#pragma once

// The place a host gives an editor for its window, and the host's side of mouse handling on
// parameter controls.

#include "platform/aax/AAX.h"

#include <cstdint>

// What a host hands over as the place for the editor's window.
enum AAX_EViewContainer_Type : int32_t
{
    AAX_eViewContainer_Type_NULL = 0,
    AAX_eViewContainer_Type_NSView = 1,
    AAX_eViewContainer_Type_UIView = 2,
    AAX_eViewContainer_Type_HWND = 3,
};

// Modifier keys and buttons as the host sees them.
enum AAX_EModifiers : uint32_t
{
    AAX_eModifiers_None = 0,
    AAX_eModifiers_Shift = 1u << 0,
    AAX_eModifiers_Control = 1u << 1, // the Control key of a Mac keyboard
    AAX_eModifiers_Option = 1u << 2,  // Alt on Windows
    AAX_eModifiers_Command = 1u << 3, // Ctrl on Windows
    AAX_eModifiers_SecondaryButton = 1u << 4,
};

class AAX_IViewContainer
{
public:
    virtual ~AAX_IViewContainer() = default;

    // [host UI thread] The container's type and its native window (an HWND for
    // AAX_eViewContainer_Type_HWND), borrowed.
    virtual int32_t GetType() = 0;
    virtual void* GetPtr() = 0;

    // [host UI thread] The host's current modifier bits (AAX_EModifiers), OR-ed into
    // *modifiers. AAX_ERROR_NULL_OBJECT for a null pointer.
    virtual AAX_Result GetModifiers(uint32_t* modifiers) = 0;

    // [host UI thread] A press, drag or release on the control of parameter `id`, offered to
    // the host first. AAX_SUCCESS means that the host took the event; any other result
    // (AAX_ERROR_UNIMPLEMENTED when the host offers no such handling) leaves it to the control.
    virtual AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) = 0;
    virtual AAX_Result HandleParameterMouseDrag(AAX_CParamID id, uint32_t modifiers) = 0;
    virtual AAX_Result HandleParameterMouseUp(AAX_CParamID id, uint32_t modifiers) = 0;
};
