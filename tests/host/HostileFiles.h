#pragma once

// WAV files as recorders and tools write them, built byte by byte for the hostile-file and
// cross-build tests: chunks before and after the audio, extensible speaker masks, RF64.

#include <cstdint>
#include <string>
#include <vector>

namespace calvento::test
{

using Bytes = std::vector<unsigned char>;

void Put16(Bytes& out, uint32_t v);
void Put32(Bytes& out, uint32_t v);
void Put64(Bytes& out, uint64_t v);
Bytes Text(const std::string& text);
// A chunk with its pad byte when its size is odd.
Bytes Chunk(const std::string& id, const Bytes& body);
Bytes Join(const std::vector<Bytes>& parts);
// "RIFF", the size, "WAVE", the chunks.
Bytes Riff(const std::vector<Bytes>& chunks);
// An RF64 (or BW64) file: its ds64 chunk, `before`, the data chunk, `after`.
Bytes Rf64(const std::string& form, const std::vector<Bytes>& before, const Bytes& samples,
           int blockAlign, const std::vector<Bytes>& after);
// A format chunk's body: PCM (tag 1) or float (tag 3), extensible with `mask` when given.
Bytes Format(int channels, int bits, int rate, int tag = 1, int64_t mask = -1);
// Sine tones with some noise, as sample bytes of `bits` (16 or 24 PCM, 32 float).
Bytes Tones(int channels, int bits, int frames, uint32_t seed);
// A broadcast extension chunk's body, an iXML body, a LIST INFO body.
Bytes Bext(const std::string& description);
Bytes Ixml(const std::string& scene);
Bytes ListInfo(const std::string& name);

void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);

} // namespace calvento::test
