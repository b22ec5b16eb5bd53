#include "builder/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "builder/bmpreader.h"
#include "swf/errors.h"

namespace {

// ---- size scan -------------------------------------------------------------

bool ReadOne(TStream& stream, uint8_t& b) { return stream.Read(&b, 1) == 1; }

bool ReadBigEndianWord(TStream& stream, uint16_t& w) {
  uint8_t hi = 0, lo = 0;
  if (!ReadOne(stream, hi) || !ReadOne(stream, lo)) return false;
  w = static_cast<uint16_t>(hi << 8 | lo);
  return true;
}

bool Skip(TStream& stream, int64_t n) {
  if (n > stream.Remaining()) return false;
  stream.Seek(stream.Position() + n);
  return true;
}

// ---- libjpeg glue ------------------------------------------------------------
//
// libjpeg reports fatal errors through error_exit, which must not return. We
// jump back to the setjmp in the function that drives the library; that
// function keeps only trivially destructible locals after its setjmp, and the
// library objects are destroyed by the guards of its caller.

struct TJPEGErrorManager {
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TJPEGErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->Message);
  std::longjmp(err->Jump, 1);
}

// Warnings are not printed; a file that ends early is an error rather than a
// picture padded with grey.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) ErrorExit(cinfo);
}

void InitErrorManager(TJPEGErrorManager& err) {
  jpeg_std_error(&err.Pub);
  err.Pub.error_exit = ErrorExit;
  err.Pub.emit_message = EmitMessage;
  err.Message[0] = 0;
}

// Coefficient buffers of progressive files are the library's one large
// allocation besides our output rows.
constexpr long kMaxLibraryMemory = 1L << 30;
constexpr uint64_t kMaxPixelsPerByte = 16384;

struct TDecompressor {
  jpeg_decompress_struct Info{};
  TJPEGErrorManager Err{};
  bool Created = false;
  ~TDecompressor() {
    if (Created) jpeg_destroy_decompress(&Info);
  }
};

struct TCompressor {
  jpeg_compress_struct Info{};
  TJPEGErrorManager Err{};
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
  bool Created = false;
  ~TCompressor() {
    if (Created) jpeg_destroy_compress(&Info);
    std::free(Buffer);
  }
};

// Converts one row of CMYK samples (Adobe files store them inverted) to RGB.
void CMYKRowToRGB(const uint8_t* cmyk, uint8_t* rgb, uint32_t width, bool inverted) {
  for (uint32_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    rgb[0] = static_cast<uint8_t>(c * k / 255);
    rgb[1] = static_cast<uint8_t>(m * k / 255);
    rgb[2] = static_cast<uint8_t>(y * k / 255);
  }
}

// Returns false after a library error (message in d.Err.Message) or when the
// picture is too large (message left empty).
bool RunDecompress(TDecompressor& d, const uint8_t* data, size_t size, TJPEGPicture& out,
                   std::vector<uint8_t>& cmykRow) {
  if (setjmp(d.Err.Jump)) return false;
  jpeg_create_decompress(&d.Info);
  d.Created = true;
  d.Info.mem->max_memory_to_use = kMaxLibraryMemory;
  jpeg_mem_src(&d.Info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&d.Info, TRUE);
  if (d.Info.image_width > kMaxImageSide || d.Info.image_height > kMaxImageSide) return false;
  if (uint64_t{d.Info.image_width} * d.Info.image_height > kMaxImagePixels) return false;
  // Even arithmetic-coded flat pictures need some bytes per block.
  if (uint64_t{d.Info.image_width} * d.Info.image_height > kMaxPixelsPerByte * size) return false;
  bool cmyk = d.Info.jpeg_color_space == JCS_CMYK || d.Info.jpeg_color_space == JCS_YCCK;
  d.Info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  out.Progressive = d.Info.progressive_mode != 0;
  out.PlainColour = d.Info.jpeg_color_space == JCS_YCbCr || d.Info.jpeg_color_space == JCS_GRAYSCALE;
  jpeg_start_decompress(&d.Info);
  out.Width = d.Info.output_width;
  out.Height = d.Info.output_height;
  const size_t rowBytes = static_cast<size_t>(out.Width) * 3;
  out.RGB.resize(rowBytes * out.Height);
  if (cmyk) cmykRow.resize(static_cast<size_t>(out.Width) * 4);
  while (d.Info.output_scanline < d.Info.output_height) {
    uint8_t* row = out.RGB.data() + rowBytes * d.Info.output_scanline;
    JSAMPROW target = cmyk ? cmykRow.data() : row;
    if (jpeg_read_scanlines(&d.Info, &target, 1) != 1) ERREXIT(&d.Info, JERR_INPUT_EMPTY);
    if (cmyk) CMYKRowToRGB(cmykRow.data(), row, out.Width, d.Info.saw_Adobe_marker != 0);
  }
  jpeg_finish_decompress(&d.Info);
  return true;
}

bool RunCompress(TCompressor& c, const TJPEGPicture& picture) {
  if (setjmp(c.Err.Jump)) return false;
  jpeg_create_compress(&c.Info);
  c.Created = true;
  jpeg_mem_dest(&c.Info, &c.Buffer, &c.Size);
  c.Info.image_width = picture.Width;
  c.Info.image_height = picture.Height;
  c.Info.input_components = 3;
  c.Info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c.Info);
  jpeg_start_compress(&c.Info, TRUE);
  const size_t rowBytes = static_cast<size_t>(picture.Width) * 3;
  while (c.Info.next_scanline < c.Info.image_height) {
    // The library does not write through the row pointer.
    JSAMPROW row = const_cast<uint8_t*>(picture.RGB.data() + rowBytes * c.Info.next_scanline);
    jpeg_write_scanlines(&c.Info, &row, 1);
  }
  jpeg_finish_compress(&c.Info);
  return true;
}

}  // namespace

bool ReadJPEGSize(TStream& stream, uint16_t& width, uint16_t& height) {
  width = 0;
  height = 0;
  uint8_t b0 = 0, b1 = 0;
  if (!ReadOne(stream, b0) || !ReadOne(stream, b1) || b0 != 0xFF || b1 != 0xD8) return false;
  for (;;) {
    uint8_t b = 0;
    if (!ReadOne(stream, b) || b != 0xFF) return false;
    do {  // further FF bytes are fill
      if (!ReadOne(stream, b)) return false;
    } while (b == 0xFF);
    if (b == 0xC0 || b == 0xC1) {
      uint16_t h = 0, w = 0;
      if (!Skip(stream, 3) || !ReadBigEndianWord(stream, h) || !ReadBigEndianWord(stream, w))
        return false;
      width = w;
      height = h;
      return true;
    }
    if (b == 0x01 || (b >= 0xD0 && b <= 0xD7)) continue;  // markers without a length
    if (b == 0xD9) return false;                          // end of image
    uint16_t length = 0;
    if (!ReadBigEndianWord(stream, length) || length < 2 || !Skip(stream, length - 2)) return false;
  }
}

TJPEGPicture DecodeJPEG(const uint8_t* data, size_t size) {
  if (size < 2 || data[0] != 0xFF || data[1] != 0xD8)
    ThrowFormatError("JPEG data does not start with a start-of-image marker");
  TJPEGPicture out;
  TDecompressor d;
  std::vector<uint8_t> cmykRow;
  InitErrorManager(d.Err);
  d.Info.err = &d.Err.Pub;
  if (!RunDecompress(d, data, size, out, cmykRow)) {
    if (d.Err.Message[0]) ThrowFormatError(std::string("JPEG decoding failed: ") + d.Err.Message);
    ThrowFormatError("JPEG picture larger than " + std::to_string(kMaxImageSide) + " pixels per side, " +
                     std::to_string(kMaxImagePixels) + " pixels in all, or than its data can hold");
  }
  return out;
}

std::vector<uint8_t> EncodeBaselineJPEG(const TJPEGPicture& picture) {
  if (picture.Width == 0 || picture.Height == 0 ||
      picture.RGB.size() < static_cast<size_t>(picture.Width) * picture.Height * 3) {
    ThrowFormatError("JPEG encoding: no picture");
  }
  TCompressor c;
  InitErrorManager(c.Err);
  c.Info.err = &c.Err.Pub;
  if (!RunCompress(c, picture))
    ThrowFormatError(std::string("JPEG encoding failed: ") + c.Err.Message);
  return std::vector<uint8_t>(c.Buffer, c.Buffer + c.Size);
}

bool ReencodeProgressiveJPEG(const std::vector<uint8_t>& file, std::vector<uint8_t>& baseline,
                             uint16_t& width, uint16_t& height) {
  TJPEGPicture picture = DecodeJPEG(file.data(), file.size());
  width = static_cast<uint16_t>(picture.Width);
  height = static_cast<uint16_t>(picture.Height);
  if (!picture.Progressive) return false;
  baseline = EncodeBaselineJPEG(picture);
  return true;
}
