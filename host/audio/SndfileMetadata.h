#pragma once

// What libsndfile reads of a file beside its audio, as the host's metadata (native builds).

#include "host/audio/AudioFile.h"

#include <sndfile.h>

namespace calvento::host
{

// The strings, cue points and broadcast info libsndfile reads from `file`, and the chunks
// none of them stands for.
void ReadLibsndfileMetadata(SNDFILE* file, AudioMetadata& metadata);
// A WAV file's chunks through libsndfile's chunk iterator, in the file's order: for the WAV
// files the built-in reader does not read (other sample formats).
void ReadWavChunks(SNDFILE* file, AudioMetadata& metadata);

} // namespace calvento::host
