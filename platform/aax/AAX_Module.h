#pragma once

// The plug-in library's own module handle, recorded when the operating system maps the
// library into a process (an HMODULE on Windows; on POSIX the address of the library's
// dynamic-loader handle is not needed, so the library's base address is kept). Null
// until then, and in programs that link the plug-in code statically.
namespace AAX_Module
{
void* Handle();
void SetHandle(void* handle);
} // namespace AAX_Module
