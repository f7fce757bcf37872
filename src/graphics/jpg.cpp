// JPEG decoding and encoding through the IJG API of libjpeg. A library error
// leaves its calls through longjmp, so the functions that call libjpeg after
// setjmp keep no C++ object with a destructor in their frames; the library
// objects live in the callers' frames and are destroyed there.
#include "graphics/jpg.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <new>

#include "graphics/surface.h"
#include "resources/file.h"

namespace velmora {
namespace {

struct SJpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr common) {
    if (common->err->msg_code == JERR_OUT_OF_MEMORY) NoteImageMemoryShortage();
    std::longjmp(reinterpret_cast<SJpegError*>(common->err)->jump, 1);
}

// A decompressor or compressor with our error exit; warnings keep the
// library's handlers.
template <typename Info>
struct SCodec {
    Info info{};
    SJpegError error{};
    SCodec() {
        info.err = jpeg_std_error(&error.manager);
        error.manager.error_exit = ErrorExit;
    }
    ~SCodec() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&info)); }
    SCodec(const SCodec&) = delete;
    SCodec& operator=(const SCodec&) = delete;
};
using SCompressor = SCodec<jpeg_compress_struct>;

// What a decode may cost. A scan goes over the blocks of 8x8 coefficients it
// covers, at a cost of its own for each block and one for each coefficient
// of its band. A valid file brings each coefficient of each component at
// most once for each of its bits: a first scan down to some bit (13 at most),
// then refinements of one bit each, so however many scans it has, their
// work is bounded by the format. What could hold the frame for minutes are
// scans that bring nothing new (a scan repeated, a refinement of bits
// already there: ten bytes each, the library making up the data when it runs
// short); their work is refused beyond twice the work of the picture.
constexpr uint64_t kBlockCost = 8;  // in coefficients
constexpr uint64_t kMaxRepeatedPasses = 2;
constexpr char kTooCostly[] =
    "its scans repeat what earlier ones brought, more than twice the work of its picture (a valid JPEG's never do)";
static_assert(kMaxRepeatedPasses == 2, "the words above name the bound");

constexpr int8_t kNotYetSent = -1;

struct SCost {
    jpeg_progress_mgr manager{};  // first: the library hands back its address
    uint64_t budget = 0;
    uint64_t repeated = 0;
    int countedScan = 0;
    // The lowest bit sent so far of each coefficient of each component.
    int8_t sentBits[MAX_COMPONENTS][DCTSIZE2];
    SCost() { std::fill(&sentBits[0][0], &sentBits[0][0] + MAX_COMPONENTS * DCTSIZE2, kNotYetSent); }
};

// The work of the scan just begun that brings nothing new, in coefficients.
uint64_t RepeatedWork(const jpeg_decompress_struct& info, SCost& cost) {
    // A sequential scan sends every coefficient whole, whatever its header says.
    const bool progressive = info.progressive_mode != 0;
    const int first = progressive ? info.Ss : 0, last = progressive ? info.Se : DCTSIZE2 - 1;
    const int before = progressive ? info.Ah : 0, after = progressive ? info.Al : 0;
    uint64_t work = 0;
    for (int c = 0; c < info.comps_in_scan; ++c) {
        const jpeg_component_info& component = *info.cur_comp_info[c];
        int8_t* sent = cost.sentBits[component.component_index];
        uint64_t repeated = 0;
        for (int k = first; k <= last; ++k) {
            // New: the first scan of a coefficient, or the refinement of the bit below the last one sent.
            const bool fresh = sent[k] == kNotYetSent ? before == 0 : sent[k] > 0 && before == sent[k];
            if (fresh) {
                sent[k] = static_cast<int8_t>(after);
            } else {
                ++repeated;
            }
        }
        if (repeated == static_cast<uint64_t>(last - first + 1)) repeated += kBlockCost;  // the whole scan
        work += repeated * info.MCUs_per_row * info.MCU_rows_in_scan * component.MCU_blocks;
    }
    return work;
}

// Called by the library before each row it reads or writes: counts what
// each scan repeats as it begins, and stops the decode beyond its budget or
// when the game is ending.
void Monitor(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    auto* cost = reinterpret_cast<SCost*>(info->progress);
    if (IsImageDecodeToStop()) common->err->error_exit(common);
    if (info->input_scan_number == cost->countedScan) return;
    cost->countedScan = info->input_scan_number;
    cost->repeated += RepeatedWork(*info, *cost);
    if (cost->repeated <= cost->budget) return;
    NoteImageRefusal(kTooCostly);
    common->err->error_exit(common);
}

struct SDecompressor : SCodec<jpeg_decompress_struct> {
    SCost cost;
};

// Reads the header of bytes and fixes the output size; true on failure.
bool ReadHeader(SDecompressor& decoder, const uint8_t* bytes, uint32_t size) {
    jpeg_decompress_struct& info = decoder.info;
    if (setjmp(decoder.error.jump)) return true;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, size);
    jpeg_read_header(&info, TRUE);
    uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += uint64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks;
    decoder.cost.budget = kMaxRepeatedPasses * (DCTSIZE2 + kBlockCost) * blocks;
    decoder.cost.manager.progress_monitor = Monitor;
    info.progress = &decoder.cost.manager;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.quantize_colors = FALSE;
    info.dither_mode = JDITHER_NONE;
    info.two_pass_quantize = FALSE;
    info.desired_number_of_colors = 216;
    jpeg_calc_output_dimensions(&info);
    return false;
}

// One grey byte per pixel into the surface's rows, or without a surface into
// consecutive rows at pixels; true on failure.
bool DecodeGrey(SDecompressor& decoder, ISurface* surface, uint8_t* pixels) {
    jpeg_decompress_struct& info = decoder.info;
    if (setjmp(decoder.error.jump)) return true;
    jpeg_start_decompress(&info);
    for (JDIMENSION y = 0; y < info.output_height; ++y) {
        JSAMPROW row = surface != nullptr ? surface->GetRow(static_cast<int>(y)) : pixels + size_t{y} * info.output_width;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) return true;
    }
    jpeg_finish_decompress(&info);
    return false;
}

// Colour pixels as B, G, R, A into the surface's rows; A is 255, or the
// mask's value at the same place. True on failure.
bool DecodeColour(SDecompressor& decoder, ISurface& surface, const uint8_t* alpha) {
    jpeg_decompress_struct& info = decoder.info;
    if (setjmp(decoder.error.jump)) return true;
    jpeg_start_decompress(&info);
    JSAMPARRAY rgb = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * 3, 1);
    for (JDIMENSION y = 0; y < info.output_height; ++y) {
        if (jpeg_read_scanlines(&info, rgb, 1) != 1) return true;
        uint8_t* out = surface.GetRow(static_cast<int>(y));
        const uint8_t* in = rgb[0];
        const uint8_t* rowAlpha = alpha != nullptr ? alpha + size_t{y} * info.output_width : nullptr;
        for (JDIMENSION x = 0; x < info.output_width; ++x, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = rowAlpha != nullptr ? rowAlpha[x] : 255;
        }
    }
    jpeg_finish_decompress(&info);
    return false;
}

// The destination is the caller's buffer alone: bytes past it could not
// reach the caller. The library asks for room as soon as the buffer is full,
// even when nothing follows, so a few spare bytes tell whether anything did.
struct SDestination {
    jpeg_destination_mgr manager;
    uint8_t spare[16];
    bool full;
};

void InitDestination(j_compress_ptr) {}
boolean BufferFull(j_compress_ptr info) {
    auto* destination = reinterpret_cast<SDestination*>(info->dest);
    if (destination->full) ERREXIT(info, JERR_FILE_WRITE);
    destination->full = true;
    destination->manager.next_output_byte = destination->spare;
    destination->manager.free_in_buffer = sizeof destination->spare;
    return TRUE;
}
void TermDestination(j_compress_ptr) {}

// True on failure.
bool Encode(SCompressor& encoder, SDestination& destination, ISurface& surface, int quality) {
    jpeg_compress_struct& info = encoder.info;
    if (setjmp(encoder.error.jump)) return true;
    jpeg_create_compress(&info);
    info.dest = &destination.manager;
    info.image_width = static_cast<JDIMENSION>(surface.GetWidth());
    info.image_height = static_cast<JDIMENSION>(surface.GetHeight());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);  // clamps to 1-100; scale 5000/q below 50, else 200-2q
    jpeg_start_compress(&info, TRUE);
    JSAMPARRAY rgb = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.image_width * 3, 1);
    const bool grey = surface.GetFormat() == kFormat8Bit;
    for (JDIMENSION y = 0; y < info.image_height; ++y) {
        const uint8_t* in = surface.GetRow(static_cast<int>(y));
        uint8_t* out = rgb[0];
        for (JDIMENSION x = 0; x < info.image_width; ++x, out += 3) {
            if (grey) {
                out[0] = out[1] = out[2] = *in++;
                continue;
            }
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            in += 4;
        }
        jpeg_write_scanlines(&info, rgb, 1);
    }
    jpeg_finish_compress(&info);
    return false;
}

}  // namespace

CJpg::CJpg(bool greyAsColour) : m_greyAsColour(greyAsColour) {}
CJpg::~CJpg() = default;

void CJpg::GetExtensions(std::vector<std::string>& extensions) { extensions = {"jpg", "jpeg", "JPG", "JPEG"}; }

bool CJpg::Load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) {
    if (!surface || !file) return true;
    const int32_t size = file->GetSize();
    if (size <= 0 || file->Seek(0, SEEK_SET) != 0) return true;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const uint64_t read = file->Read(bytes.data(), bytes.size());
    return LoadFromMemory(surface, bytes.data(), static_cast<uint32_t>(read), nullptr, 0);
}

bool CJpg::LoadFromMemory(const std::shared_ptr<ISurface>& surface, const uint8_t* image, uint32_t imageSize,
                          const uint8_t* mask, uint32_t maskSize) {
    if (!surface || image == nullptr || imageSize <= 1 || image[0] != 0xFF || image[1] != 0xD8) return true;
    SDecompressor maskDecoder;
    SDecompressor imageDecoder;
    if (mask != nullptr && ReadHeader(maskDecoder, mask, maskSize)) {
        NoteImageRefusal("its mask does not decode as a JPEG");
        return true;
    }
    if (ReadHeader(imageDecoder, image, imageSize)) return true;
    const jpeg_decompress_struct& info = imageDecoder.info;
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    // A mask is read one byte per image pixel: another size or colour would
    // be read out of bounds.
    if (mask != nullptr && (maskDecoder.info.output_components != 1 || maskDecoder.info.output_width != info.output_width ||
                            maskDecoder.info.output_height != info.output_height)) {
        NoteImageRefusal("its mask is not a grey JPEG of its size");
        return true;
    }
    const bool greyAsColour = m_greyAsColour && info.num_components == 1;
    if (greyAsColour) imageDecoder.info.out_color_space = JCS_RGB;  // the library repeats the one channel
    int format;
    if ((info.num_components == 3 && info.output_components == 3) || greyAsColour) {
        format = mask != nullptr ? kFormatAlpha : kFormatOpaque;
    } else if (info.num_components == 1 && info.output_components == 1 && mask == nullptr) {
        format = kFormat8Bit;
    } else {
        // CMYK (or YCCK), or a grey image with a mask
        if (info.num_components == 4) NoteImageRefusal("it is a CMYK JPEG, which is not read");
        return true;
    }
    if (surface->Create(width, height, format, 0)) return true;

    if (mask != nullptr) {
        const uint64_t needed = uint64_t(width) * height;
        if (needed > m_maskCapacity) {
            m_maskBuffer.reset();
            m_maskBuffer.reset(new (std::nothrow) uint8_t[needed]);
            m_maskCapacity = m_maskBuffer ? static_cast<uint32_t>(needed) : 0;
            if (!m_maskBuffer) {
                NoteImageMemoryShortage();
                return true;
            }
        }
        if (DecodeGrey(maskDecoder, nullptr, m_maskBuffer.get())) return true;
    }
    surface->MarkDirty();
    if (format == kFormat8Bit) {
        if (DecodeGrey(imageDecoder, surface.get(), nullptr)) return true;
    } else if (DecodeColour(imageDecoder, *surface, mask != nullptr ? m_maskBuffer.get() : nullptr)) {
        return true;
    }
    surface->ExtendEdges();
    return false;
}

uint32_t CJpg::Save(ISurface& surface, uint8_t* buffer, int size, int quality) {
    if (buffer == nullptr || size <= 0 || surface.GetWidth() <= 0 || surface.GetHeight() <= 0 ||
        surface.GetRow(0) == nullptr) {
        return 0;
    }
    SDestination destination{};
    destination.manager.next_output_byte = buffer;
    destination.manager.free_in_buffer = static_cast<size_t>(size);
    destination.manager.init_destination = InitDestination;
    destination.manager.empty_output_buffer = BufferFull;
    destination.manager.term_destination = TermDestination;
    SCompressor encoder;
    if (Encode(encoder, destination, surface, quality)) return 0;
    if (destination.full) {
        return destination.manager.free_in_buffer == sizeof destination.spare ? static_cast<uint32_t>(size) : 0;
    }
    return static_cast<uint32_t>(static_cast<size_t>(size) - destination.manager.free_in_buffer);
}

}  // namespace velmora
