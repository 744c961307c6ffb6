/*
 * Round trips of packets through FrameEncoder and FrameDecoder in the compression modes, open or
 * sealed. Encoded makes a frame and holds it to the encoder's bound; Decode splits off the
 * six-byte header and hands the rest to the decoder. Both coders keep state from packet to packet,
 * so a link needs one of each and must decode in sending order. The remaining tests pin exact
 * bytes and feed in damaged or oversized bodies.
 */
#include "net/transport/frame.h"

#include <gmock/gmock.h>

#include <random>
#include <set>

#include "net/transport/bsd_compress.h"
#include "net/transport/stream_codecs.h"
#include "net/transport/zero_word.h"
#include "qz/base/crypto/digest.h"

namespace kiv {
namespace {

using Result = FrameDecoder::Result;

std::string Encoded(FrameEncoder& encoder, std::string_view packet) {
  std::string frame;
  EXPECT_TRUE(encoder.Encode(packet, frame));
  EXPECT_LE(frame.size(), encoder.FrameBound(packet.size()));
  return frame;
}

Result Decode(FrameDecoder& decoder, std::string_view frame, std::string& packet) {
  // value() throws on a header that does not parse, so damage may only be done behind the header.
  // The body is whatever follows, even if its length no longer agrees with the header.
  const NetFrame header = NetFrame::ParseHeader(frame).value();
  return decoder.Decode(header, frame.substr(kFrameHeaderSize), packet);
}

// Stretches of text, of noise and of zeros, so that dictionaries fill, clear and wrap.
std::string Varied_Packet(std::mt19937& random, int index) {
  // Packets 0, 97, 194 and so on have 5000 to 5002 bytes, around the size past which a compressed
  // body is refused; the others have 1 to 1500.
  std::string packet(index % 97 == 0 ? 5000 + random() % 3 : 1 + random() % 1500, '\0');
  // Forty packets of a kind in turn: 0 to 39 text, 40 to 79 noise, 80 to 119 zeros with about one
  // byte in fifty random.
  const int stretch = index / 40 % 3;
  for (char& byte : packet) {
    if (stretch == 0) byte = "compra venta "[random() % 13];
    if (stretch == 1 || (stretch == 2 && random() % 50 == 0)) byte = static_cast<char>(random());
  }
  return packet;
}

TEST(Frames, EveryModeCarriesALongRunOfPackets) {
  const struct {
    CompressionMode mode;
    bool sealed;
    // The exact set of magics that the run must produce. Each set has the uncompressed form too,
    // for packets that the mode does not compress.
    std::set<std::string> magics;
  } links[] = {
      {CompressionMode::Off, false, {"QXCP"}},
      {CompressionMode::Off, true, {"QXCE"}},
      {CompressionMode::Bsd, false, {"QXBC", "QXNC", "QXCP"}},
      {CompressionMode::Bsd, true, {"QXBE", "QXNE", "QXCE"}},
      {CompressionMode::ZeroWord, false, {"QXRC", "QXCP"}},
      {CompressionMode::ZeroWord, true, {"QXRE", "QXCE"}},
      {CompressionMode::Lz4, true, {"QXLZ", "QXCE"}},
      {CompressionMode::Deflate, false, {"QXZB", "QXCP"}},
  };
  for (const auto& link : links) {
    FrameEncoder encoder(link.mode, link.sealed);
    FrameDecoder decoder;
    std::mt19937 random(7);
    std::set<std::string> magics;
    for (int i = 0; i < 700; ++i) {
      const std::string packet = Varied_Packet(random, i);
      const std::string frame = Encoded(encoder, packet);
      magics.insert(frame.substr(0, 4));
      std::string decoded;
      ASSERT_EQ(Decode(decoder, frame, decoded), Result::Packet) << frame.substr(0, 4) << i;
      ASSERT_TRUE(decoded == packet) << frame.substr(0, 4) << i;
    }
    EXPECT_EQ(magics, link.magics);
    // An empty packet is a bare open header in every mode, also on a sealed link.
    EXPECT_EQ(Encoded(encoder, ""), std::string("QXCP\0\0", 6));
  }
}

TEST(Frames, BsdCodesTravelHighBitFirstPaddedWithOnes) {
  // The codes stand for a, aa, aaa and a. Their 36 bits and four ones of padding make five bytes,
  // the last being 0001 and 1111, or 1f.
  FrameEncoder encoder(CompressionMode::Bsd, false);
  // 'a', 257, 258 and 'a' in nine bits each.
  EXPECT_EQ(Hex_Encode(Encoded(encoder, "aaaaaaa").substr(6)), "30c060461f");
}

TEST(Frames, ZeroWordsAreLeftOutAndTheLastWordIsFilledWithZeros) {
  // 75 bytes are ten words of eight, and only word 9 is not zero: bit 9 of the mask, the 02 below.
  // SECRET lies just behind the view and must not leak into the filling.
  const std::string memory = std::string(72, '\0') + "abcSECRET";
  std::string body;
  ASSERT_TRUE(Zero_Word_Encode(std::string_view(memory).substr(0, 75), body));
  EXPECT_EQ(Hex_Encode(body),
            "4b00000000000000"
            "0000000000000200" +
                std::string(48, '0') + "6162630000000000");
  // The 32 bytes of mask have bits for 256 words, so 2048 bytes is the most it can describe.
  EXPECT_FALSE(Zero_Word_Encode(std::string(2049, '\0'), body));
}

TEST(Frames, DamagedBodiesAreRefused) {
  const auto damaged = [](CompressionMode mode, bool sealed, auto damage) {
    FrameEncoder encoder(mode, sealed);
    std::string frame = Encoded(encoder, std::string(200, '\0') + "orden de compra");
    damage(frame);
    FrameDecoder decoder;
    std::string packet;
    return Decode(decoder, frame, packet);
  };
  const auto flip = [](size_t at) { return [at](std::string& frame) { frame[at] ^= '\xFF'; }; };
  EXPECT_EQ(damaged(CompressionMode::Lz4, false, flip(6)), Result::Broken);
  EXPECT_EQ(damaged(CompressionMode::Deflate, false, flip(6)), Result::Broken);
  // The first nine-bit code, 0 for a zero byte, turns into 510 while the dictionary is still
  // empty.
  EXPECT_EQ(damaged(CompressionMode::Bsd, false, flip(6)), Result::Broken);
  EXPECT_EQ(damaged(CompressionMode::Off, true, flip(6 + 18)), Result::Broken);
  EXPECT_EQ(damaged(CompressionMode::ZeroWord, false, [](std::string& frame) { frame.pop_back(); }),
            Result::Broken);
}

TEST(Frames, BodiesThatExpandPastTheLimitAreRefused) {
  // Compressed here directly, without FrameEncoder, to get bodies that expand to 5001 bytes.
  const std::string huge(5001, 'x');
  std::string packet;
  std::string body;
  BsdCompress().Compress(huge, body);
  EXPECT_EQ(FrameDecoder().Decode({Codec::Bsd}, body, packet), Result::Broken);
  ASSERT_TRUE(Deflater().Encode(huge, body));
  EXPECT_EQ(FrameDecoder().Decode({Codec::Deflate}, body, packet), Result::Broken);
  ASSERT_TRUE(std::make_unique<Lz4Encoder>()->Encode(huge, body));
  EXPECT_EQ(FrameDecoder().Decode({Codec::Lz4}, body, packet), Result::Broken);
}

}  // namespace
}  // namespace kiv
