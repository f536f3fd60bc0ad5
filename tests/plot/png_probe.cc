/*
 * Decodes a PNG file to RGBA pixels without an image library and counts the coloured pixels in a
 * rectangle. ReadPng walks the chunks, joins the compressed data, inflates it, undoes the row
 * filters and widens RGB to RGBA. Inflation reads the stream bit by bit through a BitReader, whose
 * position is shared by the Huffman decoder and the block readers, so the order of reads is part
 * of the format. Decoding errors are thrown inside and come out of ReadPng as an empty optional.
 */
#include "png_probe.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace dsdplot_test {

namespace {

// ----- inflate -----

class BitReader {
 public:
  // Keeps a reference, so the data must outlive the reader.
  explicit BitReader(const std::vector<std::uint8_t>& data) : data_(data) {}

  // The first bit read is the lowest: bits 1, 0, 1 give 5. A count of 0 reads nothing and gives 0,
  // which the table entries without extra bits rely on.
  std::uint32_t Bits(std::int32_t count) {
    std::uint32_t value = 0;
    for (std::int32_t i = 0; i < count; ++i) value |= static_cast<std::uint32_t>(Bit()) << i;
    return value;
  }

  std::uint32_t Bit() {
    if (pos_ >= data_.size()) throw std::runtime_error("inflate: out of data");
    const std::uint32_t bit = (data_[pos_] >> bit_) & 1u;
    if (++bit_ == 8) {
      bit_ = 0;
      ++pos_;
    }
    return bit;
  }

  // Drops the unread rest of a partly used byte; on a byte boundary it does nothing.
  void AlignToByte() {
    if (bit_ != 0) {
      bit_ = 0;
      ++pos_;
    }
  }

  // Ignores bit_, so the reader must be on a byte boundary: call AlignToByte() first.
  std::uint8_t Byte() {
    if (pos_ >= data_.size()) throw std::runtime_error("inflate: out of data");
    return data_[pos_++];
  }

 private:
  const std::vector<std::uint8_t>& data_;
  std::size_t pos_ = 0;
  std::uint32_t bit_ = 0;
};

// A canonical Huffman code, decoded one bit at a time.
class Huffman {
 public:
  // Sorts the symbols by code length, then by value, with a counting sort. Lengths {2, 1, 3, 3}
  // give symbols_ = {1, 0, 2, 3}. Length 0 means the symbol has no code, hence the cleared count.
  // Lengths must lie in 0 to 15.
  explicit Huffman(const std::vector<std::int32_t>& lengths) {
    for (const std::int32_t length : lengths) ++count_[static_cast<std::size_t>(length)];
    count_[0] = 0;
    std::array<std::int32_t, 16> offset{};
    for (std::size_t len = 1; len < 16; ++len) offset[len] = offset[len - 1] + count_[len - 1];
    symbols_.resize(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      const auto len = static_cast<std::size_t>(lengths[s]);
      if (len != 0)
        symbols_[static_cast<std::size_t>(offset[len]++)] = static_cast<std::int32_t>(s);
    }
  }

  // Code bits arrive highest first, unlike the numbers Bits() reads. At each length, first is the
  // lowest code of that length and index its place in symbols_. With the lengths {2, 1, 3, 3}, bit
  // 1 is no code of length 1; first and index become 2 and 1, and the next bit 0 makes code 2,
  // which is symbols_[1], symbol 0.
  std::int32_t Decode(BitReader& in) const {
    std::int32_t code = 0;
    std::int32_t first = 0;
    std::int32_t index = 0;
    for (std::size_t len = 1; len < 16; ++len) {
      code |= static_cast<std::int32_t>(in.Bit());
      const std::int32_t count = count_[len];
      if (code - count < first) return symbols_[static_cast<std::size_t>(index + (code - first))];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    throw std::runtime_error("inflate: bad code");
  }

 private:
  std::array<std::int32_t, 16> count_{};
  std::vector<std::int32_t> symbols_;
};

// Indexed by symbol - 257; the extra bits are added to the base. Symbol 266 has base 13 and one
// extra bit, so it means a length of 13 or 14.
constexpr std::array<std::int32_t, 29> kLengthBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                   15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                   67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::int32_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::int32_t, 30> kDistanceBase{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::int32_t, 30> kDistanceExtra{0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                      4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                      9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Appends to the output of earlier blocks, because a distance may reach back into them.
void InflateBlock(BitReader& in, const Huffman& literals, const Huffman& distances,
                  std::vector<std::uint8_t>& out) {
  for (;;) {
    const std::int32_t symbol = literals.Decode(in);
    if (symbol < 256) {
      out.push_back(static_cast<std::uint8_t>(symbol));
      continue;
    }
    if (symbol == 256) return;
    const auto l = static_cast<std::size_t>(symbol - 257);
    // The fixed code also has symbols 286 and 287, which have no entry in the tables.
    if (l >= kLengthBase.size()) throw std::runtime_error("inflate: bad length");
    const auto length = static_cast<std::size_t>(kLengthBase[l]) + in.Bits(kLengthExtra[l]);
    const auto d = static_cast<std::size_t>(distances.Decode(in));
    if (d >= kDistanceBase.size()) throw std::runtime_error("inflate: bad distance");
    const auto distance = static_cast<std::size_t>(kDistanceBase[d]) + in.Bits(kDistanceExtra[d]);
    // Also keeps the subtraction in the copy below from wrapping around.
    if (distance > out.size()) throw std::runtime_error("inflate: distance too far");
    // Must go byte by byte, since the source may overlap what is being written: after "ab",
    // distance 2 and length 4 append "abab".
    for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
  }
}

void DynamicCodes(BitReader& in, std::vector<std::int32_t>* literal_lengths,
                  std::vector<std::int32_t>* distance_lengths) {
  static constexpr std::array<std::size_t, 19> kOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                      11, 4,  12, 3, 13, 2, 14, 1, 15};
  const std::uint32_t nlit = in.Bits(5) + 257;
  const std::uint32_t ndist = in.Bits(5) + 1;
  const std::uint32_t ncode = in.Bits(4) + 4;
  // The lengths come in the order of kOrder, and those not sent stay 0, meaning unused.
  std::vector<std::int32_t> code_lengths(19, 0);
  for (std::uint32_t i = 0; i < ncode; ++i) {
    code_lengths[kOrder[i]] = static_cast<std::int32_t>(in.Bits(3));
  }
  const Huffman code(code_lengths);
  std::vector<std::int32_t> lengths;
  // Both tables are read as one list and split afterwards, because a repeat may run from the first
  // into the second.
  while (lengths.size() < nlit + ndist) {
    const std::int32_t symbol = code.Decode(in);
    if (symbol < 16) {
      lengths.push_back(symbol);
      continue;
    }
    std::int32_t value = 0;
    std::uint32_t repeat = 0;
    // Symbol 16 repeats the previous length 3 to 6 times; 17 and 18 append 3 to 10 and 11 to 138
    // zeros.
    if (symbol == 16) {
      if (lengths.empty()) throw std::runtime_error("inflate: repeat without length");
      value = lengths.back();
      repeat = 3 + in.Bits(2);
    } else if (symbol == 17) {
      repeat = 3 + in.Bits(3);
    } else {
      repeat = 11 + in.Bits(7);
    }
    lengths.insert(lengths.end(), repeat, value);
  }
  literal_lengths->assign(lengths.begin(), lengths.begin() + nlit);
  distance_lengths->assign(lengths.begin() + nlit, lengths.begin() + nlit + ndist);
}

std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& data) {
  BitReader in(data);
  std::vector<std::uint8_t> out;
  bool last = false;
  while (!last) {
    // Each block starts with the flag for the last block, then two bits of type. What follows the
    // last block is left unread.
    last = in.Bit() == 1;
    const std::uint32_t type = in.Bits(2);
    if (type == 0) {
      // Stored bytes start on a byte boundary, wherever the block header ended.
      in.AlignToByte();
      const std::uint32_t length = in.Byte() | (static_cast<std::uint32_t>(in.Byte()) << 8);
      // These two bytes hold the complement of the length and must be consumed to reach the data.
      in.Byte();
      in.Byte();
      for (std::uint32_t i = 0; i < length; ++i) out.push_back(in.Byte());
    } else if (type == 1) {
      // The fixed code is built from all 288 symbols, although the last two stand for no length:
      // leaving them out would shift the 9-bit codes.
      std::vector<std::int32_t> lit(288, 8);
      std::fill(lit.begin() + 144, lit.begin() + 256, 9);
      std::fill(lit.begin() + 256, lit.begin() + 280, 7);
      InflateBlock(in, Huffman(lit), Huffman(std::vector<std::int32_t>(30, 5)), out);
    } else if (type == 2) {
      std::vector<std::int32_t> lit;
      std::vector<std::int32_t> dist;
      DynamicCodes(in, &lit, &dist);
      InflateBlock(in, Huffman(lit), Huffman(dist), out);
    } else {
      throw std::runtime_error("inflate: bad block type");
    }
  }
  return out;
}

// ----- PNG -----

std::uint32_t BigEndian(const std::vector<std::uint8_t>& data, std::size_t at) {
  // Checks no bounds: four bytes must be there from at on.
  return (static_cast<std::uint32_t>(data[at]) << 24) |
         (static_cast<std::uint32_t>(data[at + 1]) << 16) |
         (static_cast<std::uint32_t>(data[at + 2]) << 8) | static_cast<std::uint32_t>(data[at + 3]);
}

// Picks the neighbour (a left, b above, c above left) closest to a + b - c. For 10, 20, 15 the
// estimate is 15, so c wins. Ties go to a, then b; another order would decode differently from the
// encoder.
std::uint8_t Paeth(std::int32_t a, std::int32_t b, std::int32_t c) {
  const std::int32_t p = a + b - c;
  const std::int32_t pa = std::abs(p - a);
  const std::int32_t pb = std::abs(p - b);
  const std::int32_t pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Undoes the per-row filters in place; raw holds one filter byte per row.
std::vector<std::uint8_t> Unfilter(const std::vector<std::uint8_t>& raw, std::size_t row_bytes,
                                   std::size_t rows, std::size_t bpp) {
  std::vector<std::uint8_t> image(row_bytes * rows);
  // Each row takes one byte more than its pixels, for the filter type.
  if (raw.size() < (row_bytes + 1) * rows) throw std::runtime_error("png: short image data");
  for (std::size_t y = 0; y < rows; ++y) {
    const std::uint8_t filter = raw[y * (row_bytes + 1)];
    const std::uint8_t* in = &raw[y * (row_bytes + 1) + 1];
    std::uint8_t* row = &image[y * row_bytes];
    const std::uint8_t* up = y > 0 ? &image[(y - 1) * row_bytes] : nullptr;
    for (std::size_t i = 0; i < row_bytes; ++i) {
      // The neighbours are bytes of the same channel, bpp back or one row up, taken from the
      // finished image. So rows go top down and bytes left to right; outside the image they count
      // as 0.
      const std::int32_t a = i >= bpp ? row[i - bpp] : 0;
      const std::int32_t b = up ? up[i] : 0;
      const std::int32_t c = (up && i >= bpp) ? up[i - bpp] : 0;
      std::int32_t predictor = 0;
      switch (filter) {
        case 0:
          predictor = 0;
          break;
        case 1:
          predictor = a;
          break;
        case 2:
          predictor = b;
          break;
        case 3:
          // The sum is taken in 32 bits, so 200 and 100 average to 150 without wrapping.
          predictor = (a + b) / 2;
          break;
        case 4:
          predictor = Paeth(a, b, c);
          break;
        default:
          throw std::runtime_error("png: bad filter");
      }
      // Filters work modulo 256: 250 with predictor 10 gives 4.
      row[i] = static_cast<std::uint8_t>((in[i] + predictor) & 0xFF);
    }
  }
  return image;
}

}  // namespace

std::optional<Pixels> ReadPng(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
  static constexpr std::array<std::uint8_t, 8> kSignature{137, 80, 78, 71, 13, 10, 26, 10};
  if (data.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), data.begin())) {
    return std::nullopt;
  }
  Pixels image;
  std::uint32_t colour_type = 0;
  std::vector<std::uint8_t> compressed;
  try {
    // A chunk is a length, a type, the body and a checksum, 12 bytes besides the body. A 13-byte
    // header chunk at 8 thus puts the next one at 33. The checksum is skipped.
    for (std::size_t at = 8; at + 12 <= data.size();) {
      const std::uint32_t length = BigEndian(data, at);
      const std::string type(data.begin() + static_cast<std::ptrdiff_t>(at + 4),
                             data.begin() + static_cast<std::ptrdiff_t>(at + 8));
      const std::size_t body = at + 8;
      if (body + length + 4 > data.size()) return std::nullopt;
      if (type == "IHDR") {
        image.width = static_cast<std::int32_t>(BigEndian(data, body));
        image.height = static_cast<std::int32_t>(BigEndian(data, body + 4));
        colour_type = data[body + 9];
        // Only 8 bits per channel without interlacing, as RGB (2) or RGBA (6), can be unpacked
        // below.
        if (data[body + 8] != 8 || data[body + 12] != 0) return std::nullopt;
        if (colour_type != 2 && colour_type != 6) return std::nullopt;
      } else if (type == "IDAT") {
        // The chunks carry one stream that may be cut at any byte, so they are joined before
        // inflating.
        compressed.insert(compressed.end(), data.begin() + static_cast<std::ptrdiff_t>(body),
                          data.begin() + static_cast<std::ptrdiff_t>(body + length));
      }
      at = body + length + 4;
    }
    if (image.width <= 0 || image.height <= 0 || compressed.size() < 2) return std::nullopt;
    // Inflate() expects bare deflate data, without these two bytes.
    compressed.erase(compressed.begin(), compressed.begin() + 2);  // zlib header
    const std::size_t bpp = colour_type == 6 ? 4 : 3;
    const auto width = static_cast<std::size_t>(image.width);
    const auto rows = static_cast<std::size_t>(image.height);
    const std::vector<std::uint8_t> plain = Unfilter(Inflate(compressed), width * bpp, rows, bpp);
    image.rgba.resize(width * rows * 4);
    for (std::size_t p = 0; p < width * rows; ++p) {
      for (std::size_t c = 0; c < 3; ++c) image.rgba[p * 4 + c] = plain[p * bpp + c];
      image.rgba[p * 4 + 3] = bpp == 4 ? plain[p * 4 + 3] : 255;
    }
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
  return image;
}

// The rectangle excludes x1 and y1 and is clipped to the image: x from -5 to 10 covers columns 0
// to 9.
std::int32_t ColouredPixels(const Pixels& image, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                            std::int32_t y1) {
  std::int32_t count = 0;
  for (std::int32_t y = std::max(y0, 0); y < std::min(y1, image.height); ++y) {
    for (std::int32_t x = std::max(x0, 0); x < std::min(x1, image.width); ++x) {
      const std::size_t p = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                             static_cast<std::size_t>(x)) *
                            4;
      const std::uint8_t* px = &image.rgba[p];
      const std::int32_t hi = std::max({px[0], px[1], px[2]});
      const std::int32_t lo = std::min({px[0], px[1], px[2]});
      // Greys have equal channels and do not count, however dark: (228, 228, 228) has spread 0,
      // (200, 180, 150) has 50 and counts. Pixels of half opacity or less are left out.
      if (px[3] > 128 && hi - lo > 40) ++count;
    }
  }
  return count;
}

}  // namespace dsdplot_test
