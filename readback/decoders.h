// The two decoders that read our symbols back: zbar (opened when first
// needed, shared_library.h) and zxing-cpp (linked), each asked for QR Code
// symbols only, as their own command-line readers zbarimg and ZXingReader
// read a picture file.
//
// What the two fields of Decoded hold, per decoder (checked with symbols that
// hold zero bytes, bytes above 0x7F, Kanji and an ECI header):
//
//   decode_zbar   bytes:     a scan with ZBAR_CFG_BINARY, in which zbar hands
//                            back the stored bytes without text conversion;
//                            the length is zbar's symbol data length, so zero
//                            bytes stay. Byte and Kanji segments give their
//                            bytes as stored (Kanji as Shift JIS), numeric and
//                            alphanumeric segments their characters; an ECI
//                            header is not included.
//                 text_utf8: a second scan without ZBAR_CFG_BINARY: zbar's own
//                            conversion to UTF-8 (by the ECI designator when
//                            there is one; Kanji from Shift JIS; byte data
//                            guessed, e.g. 0xFF read as ISO 8859-1 "ÿ").
//   decode_zxing  bytes:     Result::bytes(): the same payload bytes, ECI
//                            header not included, Kanji as Shift JIS.
//                 text_utf8: Result::text() with UTF-8 strings: zxing-cpp's
//                            reading of those bytes by ECI, Kanji from
//                            Shift JIS, byte data by its guess of the
//                            character set.
//
// So `bytes` is exact with both decoders; `text_utf8` is exact wherever the
// symbol says how to read it (an ECI, Kanji, numeric or alphanumeric data) and
// a guess for plain byte data.
//
// Scale: zbar reads every version at 2 pixels per module and misses all at 1;
// it is about ten times slower on version 30-40 images at 3 and more.
// zxing-cpp 1.4 reads every version at 1, 3 and 4 but misses version 40 at
// exactly 2. Both correct errors, so a symbol that reads back is not proof
// that every module is right: compare bitmaps for that.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gray_image.h"

namespace gridlet {

struct Decoded {
    std::string bytes;      // the payload bytes as stored in the symbol (see above)
    std::string text_utf8;  // the decoder's reading of those bytes as text, in UTF-8
    // Read as a mirror image (zxing-cpp says so; zbar reads those too, and
    // does not say).
    bool mirrored = false;
    // A symbol of a structured append sequence, as zxing-cpp reports it
    // (Result::sequenceIndex, sequenceSize, sequenceId): its place from 0,
    // the count of symbols, and the parity as a decimal number ("90" for
    // 0x5A). -1, -1 and "" for a symbol of its own, and always from zbar,
    // which reports no sequence.
    int sequence_index = -1;
    int sequence_size = -1;
    std::string sequence_id;
};

// Empty when zbar could be opened; else why not.
const std::string& zbar_library_error();

// The first QR Code symbol the decoder finds in `image`, or nullopt (none
// found, it failed to decode, the image is not well formed, or zbar is
// missing).
std::optional<Decoded> decode_zbar(const GrayImage& image);
std::optional<Decoded> decode_zxing(const GrayImage& image);

// The symbols of one structured append sequence, one an image in any order,
// read by zxing-cpp and joined as it joins them
// (MergeStructuredAppendSequence): the bytes and text of the whole, with the
// sequence's size and id; nullopt when an image holds no symbol that it
// reads.
std::optional<Decoded> decode_zxing_sequence(const std::vector<GrayImage>& images);

// decode_zbar's bytes alone, from one scan instead of two, for a caller
// that compares bytes only.
std::optional<std::string> decode_zbar_bytes(const GrayImage& image);

// Both decoders by name, for a caller that asks each in turn.
struct NamedDecoder {
    const char* name;
    std::optional<Decoded> (*decode)(const GrayImage& image);
};
inline constexpr NamedDecoder decoders[] = {{"zbar", decode_zbar}, {"zxing-cpp", decode_zxing}};

}  // namespace gridlet
