// A tiny library for the module loader's test: one exported function.
#if defined(_WIN32)
#define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

PROBE_EXPORT int CalventoProbeAnswer(int value)
{
    return value * 2 + 1;
}
