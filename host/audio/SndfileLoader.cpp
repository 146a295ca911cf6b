// libsndfile loaded when a file first needs it (native builds). WAV files go through the
// built-in layer, so most runs never need libsndfile: loading it with its codec libraries
// (FLAC, Vorbis, Opus, MPEG) at every start cost each run a few milliseconds. The program
// therefore links no libsndfile; this file defines the libsndfile functions the host calls,
// each handing the call to the library's own function, which the first call loads
// (dlopen of its versioned name). Declared by <sndfile.h>, so the compiler holds every
// definition to the library's own prototype. When the library cannot be loaded, each answers
// as libsndfile does for a failure and sf_strerror says why.

#include <sndfile.h>

#include <dlfcn.h>

#include <string>

#ifndef CALVENTO_SNDFILE_LIBRARY
#define CALVENTO_SNDFILE_LIBRARY "libsndfile.so.1"
#endif

namespace
{

struct Sndfile
{
    void* handle = nullptr;
    std::string failure; // why it could not be loaded
};

// Loaded once, on first use, from any thread; never unloaded.
const Sndfile& Library()
{
    static const Sndfile library = []
    {
        Sndfile loaded;
        loaded.handle = dlopen(CALVENTO_SNDFILE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (loaded.handle == nullptr)
        {
            const char* reason = dlerror();
            loaded.failure =
                std::string("libsndfile (" CALVENTO_SNDFILE_LIBRARY ") cannot be loaded: ") +
                (reason != nullptr ? reason : "unknown reason");
        }
        return loaded;
    }();
    return library;
}

// The library's function `name` of the same type as our definition, or null.
template <typename Function> Function Resolve(const char* name)
{
    const Sndfile& library = Library();
    return library.handle != nullptr ? reinterpret_cast<Function>(dlsym(library.handle, name))
                                     : nullptr;
}

#define CALVENTO_SNDFILE_CALL(function, failed, ...)                                               \
    static const auto real = Resolve<decltype(&function)>(#function);                              \
    return real != nullptr ? real(__VA_ARGS__) : (failed)

} // namespace

SNDFILE* sf_open(const char* path, int mode, SF_INFO* sfinfo)
{
    CALVENTO_SNDFILE_CALL(sf_open, nullptr, path, mode, sfinfo);
}

int sf_error(SNDFILE* sndfile)
{
    CALVENTO_SNDFILE_CALL(sf_error, SF_ERR_UNRECOGNISED_FORMAT, sndfile);
}

const char* sf_strerror(SNDFILE* sndfile)
{
    static const auto real = Resolve<decltype(&sf_strerror)>("sf_strerror");
    if (real != nullptr)
        return real(sndfile);
    const std::string& failure = Library().failure;
    return failure.empty() ? "libsndfile lacks sf_strerror" : failure.c_str();
}

int sf_command(SNDFILE* sndfile, int command, void* data, int datasize)
{
    CALVENTO_SNDFILE_CALL(sf_command, SF_ERR_UNRECOGNISED_FORMAT, sndfile, command, data, datasize);
}

int sf_format_check(const SF_INFO* info)
{
    CALVENTO_SNDFILE_CALL(sf_format_check, SF_FALSE, info);
}

sf_count_t sf_seek(SNDFILE* sndfile, sf_count_t frames, int whence)
{
    CALVENTO_SNDFILE_CALL(sf_seek, -1, sndfile, frames, whence);
}

int sf_set_string(SNDFILE* sndfile, int str_type, const char* str)
{
    CALVENTO_SNDFILE_CALL(sf_set_string, SF_ERR_UNRECOGNISED_FORMAT, sndfile, str_type, str);
}

const char* sf_get_string(SNDFILE* sndfile, int str_type)
{
    CALVENTO_SNDFILE_CALL(sf_get_string, nullptr, sndfile, str_type);
}

sf_count_t sf_readf_float(SNDFILE* sndfile, float* ptr, sf_count_t frames)
{
    CALVENTO_SNDFILE_CALL(sf_readf_float, 0, sndfile, ptr, frames);
}

sf_count_t sf_writef_float(SNDFILE* sndfile, const float* ptr, sf_count_t frames)
{
    CALVENTO_SNDFILE_CALL(sf_writef_float, 0, sndfile, ptr, frames);
}

int sf_close(SNDFILE* sndfile)
{
    CALVENTO_SNDFILE_CALL(sf_close, SF_ERR_UNRECOGNISED_FORMAT, sndfile);
}

int sf_set_chunk(SNDFILE* sndfile, const SF_CHUNK_INFO* chunk_info)
{
    CALVENTO_SNDFILE_CALL(sf_set_chunk, SF_ERR_UNRECOGNISED_FORMAT, sndfile, chunk_info);
}

SF_CHUNK_ITERATOR* sf_get_chunk_iterator(SNDFILE* sndfile, const SF_CHUNK_INFO* chunk_info)
{
    CALVENTO_SNDFILE_CALL(sf_get_chunk_iterator, nullptr, sndfile, chunk_info);
}

SF_CHUNK_ITERATOR* sf_next_chunk_iterator(SF_CHUNK_ITERATOR* iterator)
{
    CALVENTO_SNDFILE_CALL(sf_next_chunk_iterator, nullptr, iterator);
}

int sf_get_chunk_size(const SF_CHUNK_ITERATOR* it, SF_CHUNK_INFO* chunk_info)
{
    CALVENTO_SNDFILE_CALL(sf_get_chunk_size, SF_ERR_UNRECOGNISED_FORMAT, it, chunk_info);
}

int sf_get_chunk_data(const SF_CHUNK_ITERATOR* it, SF_CHUNK_INFO* chunk_info)
{
    CALVENTO_SNDFILE_CALL(sf_get_chunk_data, SF_ERR_UNRECOGNISED_FORMAT, it, chunk_info);
}
