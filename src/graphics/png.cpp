// PNG decoding and encoding through libpng. A libpng error leaves its calls
// through longjmp, so the functions that call libpng keep no C++ object with
// a destructor in their frames.
#include "graphics/png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "graphics/surface.h"
#include "resources/file.h"

namespace velmora {
namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Deflate cannot expand data more than 1032 times; a header that promises
// more pixels than its file can hold must not make us allocate them.
const uint64_t kMaxInflateRatio = 1100;
const uint32_t kMaxChunkLength = 0x7FFFFFFF;  // the format's own limit
// The ancillary chunks libpng knows, but for the transparency of palettes.
const png_byte kIgnoredChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
const int kIgnoredChunkCount = sizeof kIgnoredChunks / 5;

// Where libpng's reads come from: the file, or a copy of it in memory.
struct SReader {
    CFile* file = nullptr;
    const uint8_t* data = nullptr;  // set when decoding from memory
    size_t size = 0;
    size_t position = 0;
};

void ReadData(png_structp png, png_bytep out, size_t length) {
    auto* reader = static_cast<SReader*>(png_get_io_ptr(png));
    if (reader->data == nullptr) {
        if (reader->file->Read(out, length) != length) png_error(png, "unexpected end of file");
        return;
    }
    if (length > reader->size - reader->position) png_error(png, "unexpected end of data");
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

// Appends to the caller's buffer, doubling it (from any capacity, 0 too)
// until the bytes fit.
void WriteData(png_structp png, png_bytep data, size_t length) {
    auto* output = static_cast<CPng::SBuffer*>(png_get_io_ptr(png));
    const uint32_t kMax = std::numeric_limits<uint32_t>::max();
    if (length > kMax - output->size) png_error(png, "PNG output past 4 GiB");
    const uint64_t needed = uint64_t{output->size} + length;
    if (output->data && needed > output->capacity) {
        uint64_t capacity = std::max<uint64_t>(output->capacity, 1);
        while (capacity < needed) capacity *= 2;
        capacity = std::min<uint64_t>(capacity, kMax);
        // A raw pointer: png_error must not jump over a destructor.
        uint8_t* grown = new (std::nothrow) uint8_t[capacity];
        output->lackedMemory = grown == nullptr;
        if (grown == nullptr) png_error(png, "out of memory");
        std::memcpy(grown, output->data.get(), output->size);
        output->data.reset(grown);
        output->capacity = static_cast<uint32_t>(capacity);
    }
    if (output->data) std::memcpy(output->data.get() + output->size, data, length);
    output->size = static_cast<uint32_t>(needed);
}

void FlushData(png_structp) {}

// libpng's memory, with a shortage noted: libpng then ends the decode with an error of its own.
png_voidp Allocate(png_structp, png_alloc_size_t size) {
    png_voidp memory = std::malloc(size);
    if (memory == nullptr) NoteImageMemoryShortage();
    return memory;
}
void Free(png_structp, png_voidp memory) { std::free(memory); }

// Whether the file has a transparency chunk: alphas for a palette's
// entries, or the one grey or RGB value that is transparent.
bool HasTransparency(png_structp png, png_infop info, int colorType) {
    png_bytep alphas = nullptr;
    int count = 0;
    png_color_16p colour = nullptr;
    if (png_get_tRNS(png, info, &alphas, &count, &colour) == 0) return false;
    return colorType == PNG_COLOR_TYPE_PALETTE ? count > 0 : colour != nullptr;
}

// The surface format for a colour type and depth, with libpng told how to
// produce it; -1 for a combination the engine does not read. A transparency
// chunk becomes an alpha channel whatever the colour type.
int ChooseFormat(png_structp png, png_infop info, int colorType, int depth) {
    const bool transparent = HasTransparency(png, info, colorType);
    if (transparent) png_set_tRNS_to_alpha(png);
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (!transparent) return kFormat8Bit;
        png_set_gray_to_rgb(png);
        return kFormatAlpha;
    case PNG_COLOR_TYPE_RGB:
        if (depth != 8 && depth != 16) return -1;
        if (transparent) return kFormatAlpha;
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        return kFormatOpaque;
    case PNG_COLOR_TYPE_PALETTE:
        png_set_palette_to_rgb(png);
        if (transparent) return kFormatAlpha;
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        return kFormatOpaque;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(png);
        return kFormatAlpha;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return depth == 8 || depth == 16 ? kFormatAlpha : -1;
    default:
        return -1;
    }
}

// Every libpng call of a load; true on failure. fileSize bounds the image the
// header may promise (0: unknown).
bool DecodeImage(png_structp png, png_infop info, ISurface* surface, uint64_t fileSize) {
    if (setjmp(png_jmpbuf(png))) return true;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    if (surface == nullptr) return false;  // only asked whether the file reads

    const uint64_t fileRowBytes = (uint64_t{width} * png_get_channels(png, info) * depth + 7) / 8;
    if (fileSize != 0 && uint64_t{height} * (fileRowBytes + 1) > fileSize * kMaxInflateRatio) return true;

    const int format = ChooseFormat(png, info, colorType, depth);
    if (format < 0) return true;
    if (depth == 16) png_set_strip_16(png);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const uint64_t pitch = uint64_t{width} * (format == kFormat8Bit ? 1 : 4);
    if (png_get_rowbytes(png, info) != pitch) return true;  // the transformations must fill rows exactly

    if (surface->Create(static_cast<int>(width), static_cast<int>(height), format, 0)) return true;
    surface->MarkDirty();
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            if (IsImageDecodeToStop()) png_error(png, "the game is ending");
            png_read_row(png, surface->GetRow(static_cast<int>(y)), nullptr);
        }
    }
    png_read_end(png, nullptr);
    surface->ExtendEdges();
    return false;
}

// Every libpng call of a save; true on failure.
bool EncodeImage(png_structp png, png_infop info, ISurface& surface, int level, png_textp texts, int textCount) {
    if (setjmp(png_jmpbuf(png))) return true;
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, level);
    const int format = surface.GetFormat();
    const int colorType = format == kFormatOpaque  ? PNG_COLOR_TYPE_RGB
                          : format == kFormatAlpha ? PNG_COLOR_TYPE_RGB_ALPHA
                                                   : PNG_COLOR_TYPE_GRAY;
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface.GetWidth()), static_cast<png_uint_32>(surface.GetHeight()),
                 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (textCount > 0) png_set_text(png, info, texts, textCount);
    png_write_info(png, info);
    png_set_bgr(png);
    if (format == kFormatOpaque) png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the fourth byte
    surface.MarkDirty();
    for (int y = 0; y < surface.GetHeight(); ++y) png_write_row(png, surface.GetRow(y));
    png_write_end(png, nullptr);
    return false;
}

uint32_t ReadBigEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

CPng::~CPng() = default;

void CPng::GetExtensions(std::vector<std::string>& extensions) { extensions = {"png", "PNG"}; }

bool CPng::Load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) {
    uint8_t head[16];
    if (!file || file->Seek(0, SEEK_SET) != 0 || file->Read(head, sizeof head) != sizeof head ||
        std::memcmp(head, kSignature, 4) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0 ||
        file->Seek(0, SEEK_SET) != 0) {
        return true;
    }
    const int32_t fileSize = file->GetSize();
    SReader reader;
    reader.file = file.get();
    std::vector<uint8_t> bytes;
    if (m_decodeFromMemory) {
        if (fileSize <= 0) return true;
        bytes.resize(static_cast<size_t>(fileSize));
        reader.size = static_cast<size_t>(file->Read(bytes.data(), bytes.size()));
        reader.data = bytes.data();
    }

    png_structp png =
        png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr, nullptr, Allocate, Free);
    if (png == nullptr) return true;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return true;
    }
    png_set_read_fn(png, &reader, ReadData);
    // libpng would allocate such chunks whole, as long as their length fields
    // say, before finding that the file is shorter. Decoding needs none of them.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, kIgnoredChunkCount);
    const bool failed = DecodeImage(png, info, surface.get(), fileSize > 0 ? static_cast<uint64_t>(fileSize) : 0);
    png_destroy_read_struct(&png, &info, nullptr);
    return failed;
}

bool CPng::ReadTextChunks(CFile& file, TextMap& texts) {
    uint8_t signature[8];
    if (file.Read(signature, sizeof signature) != sizeof signature || std::memcmp(signature, kSignature, 8) != 0) {
        return true;
    }
    for (;;) {
        uint8_t header[8];  // length, type
        if (file.Read(header, sizeof header) != sizeof header) return true;
        if (std::memcmp(header + 4, "IEND", 4) == 0) return false;  // whatever its length says
        const uint32_t length = ReadBigEndian32(header);
        // A chunk cannot hold more than what is left of the file.
        const int32_t position = file.Tell();
        const int32_t size = file.GetSize();
        if (length > kMaxChunkLength || position < 0 || size < position || length > uint32_t(size - position)) {
            return true;
        }
        if (std::memcmp(header + 4, "tEXt", 4) != 0) {
            if (file.Seek(static_cast<int32_t>(length) + 4, SEEK_CUR) != 0) return true;  // data and CRC
            continue;
        }
        std::string data(length, '\0');
        if (file.Read(data.data(), length) != length) return true;
        // keyword NUL text; without the NUL the whole chunk is the keyword.
        const size_t separator = data.find('\0');
        std::string keyword = data.substr(0, separator);
        std::string text;
        if (separator != std::string::npos) text = data.substr(separator + 1, data.find('\0', separator + 1) - separator - 1);
        texts[keyword] = std::move(text);
        if (file.Seek(4, SEEK_CUR) != 0) return true;  // the CRC
    }
}

bool CPng::SaveWithText(ISurface& surface, SBuffer& output, int level, const TextMap& texts) {
    output.size = 0;
    output.lackedMemory = false;
    if (surface.GetWidth() <= 0 || surface.GetHeight() <= 0 || surface.GetRow(0) == nullptr) return true;
    std::vector<png_text> chunks;
    for (const auto& [keyword, text] : texts) {
        png_text chunk{};
        chunk.compression = PNG_TEXT_COMPRESSION_NONE;
        chunk.key = const_cast<char*>(keyword.c_str());
        chunk.text = const_cast<char*>(text.c_str());
        chunk.text_length = text.size();
        chunks.push_back(chunk);
    }

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return true;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return true;
    }
    png_set_write_fn(png, &output, WriteData, FlushData);
    const bool failed = EncodeImage(png, info, surface, level, chunks.data(), static_cast<int>(chunks.size()));
    png_destroy_write_struct(&png, &info);
    return failed;
}

bool CPng::Save(ISurface& surface, SBuffer& output, int level) { return SaveWithText(surface, output, level, {}); }

}  // namespace velmora
