/*
 * The least an offline render through an exchange file has to do, as plain system calls:
 * the bytes that `calvento-host render IN OUT` moves for a WAV input, and the sample
 * conversions the exchange file's 32-bit floats need, with no plug-in.
 *
 *   analysis pass: read IN, write the exchange file (44-byte header, then IN's samples as
 *                  32-bit floats) in pieces of 65536 frames;
 *   render pass:   read IN again and convert its samples to floats (what the plug-in is
 *                  handed in this pass too), read the exchange file back, write OUT (the
 *                  floats read back in IN's sample format: a copy of IN) in pieces of 65536
 *                  frames.
 *   finishing:     what every render does so that a user never finds half an output, nor
 *                  loses a finished one to a power cut: OUT is written under a temporary name
 *                  beside it, flushed to the disk (fsync), renamed over OUT, and OUT's folder
 *                  is flushed; the exchange file is removed.
 *
 * Usage: calvento_raw_pipeline IN OUT EXCHANGE
 * IN is a RIFF WAVE file; only its format and data chunks are looked at. 16- and 24-bit PCM
 * and 32-bit float samples are converted (rounded to nearest and clipped on the way back;
 * 16-bit samples with SSE2); other sample formats move as they are. x86-64 only, as the
 * benchmarks are.
 * Exits 0 when every transfer succeeded, 1 otherwise.
 */

#define _FILE_OFFSET_BITS 64
#include <emmintrin.h>
#include <fcntl.h>
#include <libgen.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum
{
    kPieceFrames = 65536,
    kExchangeHeader = 44
};

static int ReadAll(int fd, void* buffer, size_t size)
{
    char* at = buffer;
    while (size > 0)
    {
        const ssize_t got = read(fd, at, size);
        if (got <= 0)
            return 0;
        at += got;
        size -= (size_t)got;
    }
    return 1;
}

static int WriteAll(int fd, const void* buffer, size_t size)
{
    const char* at = buffer;
    while (size > 0)
    {
        const ssize_t put = write(fd, at, size);
        if (put <= 0)
            return 0;
        at += put;
        size -= (size_t)put;
    }
    return 1;
}

static uint32_t Le32(const unsigned char* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* The WAV layout of IN: where its samples start, how many bytes they take, the frame size. */
struct Layout
{
    long long dataOffset;
    long long dataBytes;
    int channels;
    int blockAlign;
    int sampleBytes;
    int isFloat;
};

static int ReadLayout(int fd, struct Layout* layout)
{
    unsigned char head[12];
    unsigned char chunk[8];
    unsigned char format[16];
    long long at = 12;
    if (!ReadAll(fd, head, sizeof head) || memcmp(head, "RIFF", 4) != 0 ||
        memcmp(head + 8, "WAVE", 4) != 0)
        return 0;
    layout->channels = 0;
    for (;;)
    {
        if (lseek(fd, at, SEEK_SET) != at || !ReadAll(fd, chunk, sizeof chunk))
            return 0;
        const uint32_t size = Le32(chunk + 4);
        if (memcmp(chunk, "fmt ", 4) == 0)
        {
            if (size < 16 || !ReadAll(fd, format, sizeof format))
                return 0;
            const int tag = format[0] | format[1] << 8;
            layout->channels = format[2] | format[3] << 8;
            layout->blockAlign = format[12] | format[13] << 8;
            unsigned char extension[10];
            /* WAVE_FORMAT_EXTENSIBLE: the sub-format's tag opens its GUID. */
            const int subTag =
                tag == 0xFFFE && size >= 40 && ReadAll(fd, extension, sizeof extension)
                    ? extension[8] | extension[9] << 8
                    : tag;
            layout->isFloat = subTag == 3;
        }
        else if (memcmp(chunk, "data", 4) == 0)
        {
            layout->dataOffset = at + 8;
            layout->dataBytes = size;
            layout->sampleBytes = layout->channels > 0 ? layout->blockAlign / layout->channels : 0;
            return layout->channels > 0 && layout->blockAlign > 0;
        }
        at += 8 + size + (size & 1);
    }
}

struct Files
{
    int exchange;
    int out;
    float* samples;
    char* encoded;
    int channels;
    int blockAlign;
    int sampleBytes;
    int isFloat;
};

/* IN's samples as floats. 16-bit samples go eight at a time (SSE2), as fast as a plain loop
 * over the bytes allows, so that the reference is not slowed by its own conversions. */
static void Decode(const char* piece, size_t count, const struct Files* files)
{
    const unsigned char* from = (const unsigned char*)piece;
    float* to = files->samples;
    if (files->sampleBytes == 2)
    {
        const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
        size_t i = 0;
        for (; i + 8 <= count; i += 8)
        {
            const __m128i pcm = _mm_loadu_si128((const __m128i*)(from + 2 * i));
            const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(pcm, pcm), 16);
            const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(pcm, pcm), 16);
            _mm_storeu_ps(to + i, _mm_mul_ps(_mm_cvtepi32_ps(low), scale));
            _mm_storeu_ps(to + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(high), scale));
        }
        for (; i < count; ++i)
            to[i] = (float)(int16_t)(from[2 * i] | from[2 * i + 1] << 8) * (1.0f / 32768.0f);
    }
    else if (files->sampleBytes == 3)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const int32_t value =
                (int32_t)((uint32_t)from[3 * i] << 8 | (uint32_t)from[3 * i + 1] << 16 |
                          (uint32_t)from[3 * i + 2] << 24) >>
                8;
            to[i] = (float)value * (1.0f / 8388608.0f);
        }
    }
    else if (files->sampleBytes == 4 && files->isFloat)
    {
        memcpy(to, piece, count * sizeof(float));
    }
}

/* `value` × `scale` rounded to nearest (ties to even, the processor's rounding) and clipped. */
static int32_t Rounded(float value, float scale, int32_t low, int32_t high)
{
    const float scaled = value * scale;
    if (!(scaled > (float)low))
        return low;
    if (!(scaled < (float)high))
        return high;
    return _mm_cvtss_si32(_mm_set_ss(scaled));
}

/* The floats read back in IN's sample format; `piece` itself for the formats not converted. */
static const char* Encode(const char* piece, size_t count, const struct Files* files)
{
    const float* from = files->samples;
    unsigned char* to = (unsigned char*)files->encoded;
    if (files->sampleBytes == 2)
    {
        /* Rounded to nearest by the conversion, clipped by the saturating pack. */
        const __m128 scale = _mm_set1_ps(32768.0f);
        size_t i = 0;
        for (; i + 8 <= count; i += 8)
        {
            const __m128i low = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(from + i), scale));
            const __m128i high = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(from + i + 4), scale));
            _mm_storeu_si128((__m128i*)(to + 2 * i), _mm_packs_epi32(low, high));
        }
        for (; i < count; ++i)
        {
            const int32_t value = Rounded(from[i], 32768.0f, -32768, 32767);
            to[2 * i] = (unsigned char)value;
            to[2 * i + 1] = (unsigned char)(value >> 8);
        }
        return files->encoded;
    }
    if (files->sampleBytes == 3)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const int32_t value = Rounded(from[i], 8388608.0f, -8388608, 8388607);
            to[3 * i] = (unsigned char)value;
            to[3 * i + 1] = (unsigned char)(value >> 8);
            to[3 * i + 2] = (unsigned char)(value >> 16);
        }
        return files->encoded;
    }
    if (files->sampleBytes == 4 && files->isFloat)
    {
        memcpy(files->encoded, from, count * sizeof(float));
        return files->encoded;
    }
    return piece;
}

/* Reads the samples of IN in pieces; hands every piece to `each`. */
static int Pass(int in, const struct Layout* layout, char* piece,
                int (*each)(const char*, size_t, const struct Files*), const struct Files* files)
{
    if (lseek(in, layout->dataOffset, SEEK_SET) != layout->dataOffset)
        return 0;
    const size_t pieceBytes = (size_t)kPieceFrames * (size_t)layout->blockAlign;
    for (long long left = layout->dataBytes; left > 0;)
    {
        const size_t now = left < (long long)pieceBytes ? (size_t)left : pieceBytes;
        if (!ReadAll(in, piece, now) || !each(piece, now, files))
            return 0;
        left -= (long long)now;
    }
    return 1;
}

/* Flushes the folder that holds `path`, so that a rename in it is on the disk. */
static int FlushFolderOf(const char* path)
{
    char copy[4096];
    if (snprintf(copy, sizeof copy, "%s", path) >= (int)sizeof copy)
        return 0;
    const int folder = open(dirname(copy), O_RDONLY | O_DIRECTORY);
    if (folder < 0)
        return 0;
    const int ok = fsync(folder) == 0;
    return close(folder) == 0 && ok;
}

/* Analysis: one float per sample of the piece into the exchange file. */
static int Analyse(const char* piece, size_t bytes, const struct Files* files)
{
    const size_t frames = bytes / (size_t)files->blockAlign;
    const size_t count = frames * (size_t)files->channels;
    Decode(piece, count, files);
    return WriteAll(files->exchange, files->samples, count * sizeof(float));
}

/* Render: the piece's samples back from the exchange file, into OUT in IN's format. */
static int Render(const char* piece, size_t bytes, const struct Files* files)
{
    const size_t frames = bytes / (size_t)files->blockAlign;
    const size_t count = frames * (size_t)files->channels;
    /* The render pass hands the plug-in the input's samples again, as floats. */
    Decode(piece, count, files);
    return ReadAll(files->exchange, files->samples, count * sizeof(float)) &&
           WriteAll(files->out, Encode(piece, count, files), bytes);
}

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        fprintf(stderr, "usage: calvento_raw_pipeline IN OUT EXCHANGE\n");
        return 1;
    }
    const int in = open(argv[1], O_RDONLY);
    struct Layout layout;
    if (in < 0 || !ReadLayout(in, &layout))
    {
        fprintf(stderr, "calvento_raw_pipeline: cannot read %s as a WAV file\n", argv[1]);
        return 1;
    }
    const size_t pieceBytes = (size_t)kPieceFrames * (size_t)layout.blockAlign;
    char* piece =
        malloc(pieceBytes > (size_t)layout.dataOffset ? pieceBytes : (size_t)layout.dataOffset);
    struct Files files = {
        -1, -1, NULL, NULL, layout.channels, layout.blockAlign, layout.sampleBytes, layout.isFloat};
    files.samples = calloc((size_t)kPieceFrames * (size_t)layout.channels, sizeof(float));
    files.encoded = malloc(pieceBytes);
    char header[kExchangeHeader] = {0};
    int ok = piece != NULL && files.samples != NULL && files.encoded != NULL;

    files.exchange = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ok = ok && files.exchange >= 0 && WriteAll(files.exchange, header, sizeof header) &&
         Pass(in, &layout, piece, Analyse, &files);
    ok = files.exchange >= 0 && close(files.exchange) == 0 && ok;

    char partial[4096];
    ok = ok && snprintf(partial, sizeof partial, "%s.part.tmp", argv[2]) < (int)sizeof partial;
    files.exchange = open(argv[3], O_RDONLY);
    files.out = ok ? open(partial, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    ok = ok && files.exchange >= 0 && files.out >= 0 &&
         ReadAll(files.exchange, header, sizeof header);
    /* OUT starts with the header of IN. */
    ok = ok && lseek(in, 0, SEEK_SET) == 0 && ReadAll(in, piece, (size_t)layout.dataOffset) &&
         WriteAll(files.out, piece, (size_t)layout.dataOffset);
    ok = ok && Pass(in, &layout, piece, Render, &files);
    ok = files.exchange >= 0 && close(files.exchange) == 0 && ok;
    ok = ok && fsync(files.out) == 0;
    ok = files.out >= 0 && close(files.out) == 0 && ok;
    ok = ok && rename(partial, argv[2]) == 0 && FlushFolderOf(argv[2]);
    ok = unlink(argv[3]) == 0 && ok;
    close(in);
    free(piece);
    free(files.samples);
    free(files.encoded);
    if (!ok)
    {
        fprintf(stderr, "calvento_raw_pipeline: a transfer failed\n");
        return 1;
    }
    return 0;
}
