/*
 * Checks the two handshake messages, the hello and the accept, by writing them, comparing raw
 * bytes at fixed offsets and reading them back. Both are 27 bytes long and carry a four-byte mark
 * followed by a two-byte version. Malformed input is made by changing one byte or the length of a
 * well-formed message, so a refusal has a single cause. The hello reader must answer with a
 * particular disconnect code, while the accept reader only has to yield no value. The last test
 * ties numeric disconnect codes to their sentences.
 */
#include "zk/enet_transport/handshake.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zk::enet_transport {
namespace {

// The sixteen bytes all differ, so a shifted or reversed copy cannot compare equal.
const SlotToken kToken{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TEST(TransportHello, WritesBothFormsByteForByte) {
  // A hello is 4 bytes of mark, 2 of version, the token flag at 6, the peer id at 7 to 10 and the
  // token at 11 to 26. Without a token everything from byte 6 on is zero, yet the length stays 27.
  const std::vector<std::uint8_t> fresh = write_transport_hello(std::nullopt);
  const std::vector<std::uint8_t> expected_fresh{'Z', 'K', 'H', 'I', 11, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0,   0,   0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(fresh, expected_fresh);
  const std::vector<std::uint8_t> resume =
      write_transport_hello(ResumeToken{kToken, net::PeerId{0x01020304}});
  ASSERT_EQ(resume.size(), 27U);
  EXPECT_EQ(resume[6], 1);
  // The peer id is stored low byte first, so 0x01020304 becomes 4, 3, 2, 1.
  EXPECT_EQ((std::vector<std::uint8_t>(resume.begin() + 7, resume.begin() + 11)),
            (std::vector<std::uint8_t>{4, 3, 2, 1}));
  EXPECT_EQ(resume[11], 1);
  EXPECT_EQ(resume[26], 16);
  const auto read = read_transport_hello(resume);
  ASSERT_TRUE(read.has_value());
  ASSERT_TRUE(read->resume.has_value());
  EXPECT_EQ(*read->resume, (ResumeToken{kToken, net::PeerId{0x01020304}}));
  ASSERT_TRUE(read_transport_hello(fresh).has_value());
  EXPECT_FALSE(read_transport_hello(fresh)->resume.has_value());
}

TEST(TransportHello, RefusesMalformedHellosWithTheirCodes) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    DisconnectCode code;
  };
  const std::vector<std::uint8_t> fresh = write_transport_hello(std::nullopt);
  // Each call starts from a new copy of the good hello, so changes never add up between cases.
  auto changed = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = fresh;
    bytes[at] = value;
    return bytes;
  };
  std::vector<std::uint8_t> longer = fresh;
  longer.push_back(0);
  // A wrong version in either byte has its own code; the other faults share NotIdentified. Bytes 7
  // and 26 are the two ends of the area that must be zero while the flag is 0.
  const Case cases[] = {
      {"26 bytes", std::vector<std::uint8_t>(fresh.begin(), fresh.end() - 1), DisconnectCode::NotIdentified},
      {"28 bytes", longer, DisconnectCode::NotIdentified},
      {"magic", changed(3, 'X'), DisconnectCode::NotIdentified},
      {"version 10", changed(4, 10), DisconnectCode::IncompatibleVersion},
      {"version high byte", changed(5, 1), DisconnectCode::IncompatibleVersion},
      {"nonzero byte 7", changed(7, 1), DisconnectCode::NotIdentified},
      {"nonzero byte 26", changed(26, 1), DisconnectCode::NotIdentified},
      {"has_token 2", changed(6, 2), DisconnectCode::NotIdentified},
      {"empty", {}, DisconnectCode::NotIdentified},
  };
  for (const Case& c : cases) {
    const auto read = read_transport_hello(c.bytes);
    // This must stop the test, because reading the error of a result that holds a value is
    // undefined.
    ASSERT_FALSE(read.has_value()) << c.name;
    EXPECT_EQ(read.error(), c.code) << c.name;
  }
}

TEST(TransportAccept, ReadsBackAndIgnoresInvalidAccepts) {
  const std::vector<std::uint8_t> accept = write_transport_accept(net::PeerId{5}, kToken, true);
  ASSERT_EQ(accept.size(), 27U);
  EXPECT_EQ((std::vector<std::uint8_t>(accept.begin(), accept.begin() + 10)),
            (std::vector<std::uint8_t>{'Z', 'K', 'O', 'K', 11, 0, 5, 0, 0, 0}));
  const auto read = read_transport_accept(accept);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->participant, net::PeerId{5});
  EXPECT_EQ(read->token, kToken);
  EXPECT_TRUE(read->resumed);

  auto changed = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = accept;
    bytes[at] = value;
    return bytes;
  };
  // Peer ids 0 and 1 are refused for a participant, although the rest of the message is well
  // formed.
  EXPECT_FALSE(read_transport_accept(write_transport_accept(net::PeerId{0}, kToken, false)));
  EXPECT_FALSE(read_transport_accept(write_transport_accept(net::PeerId{1}, kToken, false)));
  EXPECT_FALSE(read_transport_accept(changed(26, 2)));
  EXPECT_FALSE(read_transport_accept(changed(0, 'X')));
  EXPECT_FALSE(read_transport_accept(changed(4, 12)));
  EXPECT_FALSE(read_transport_accept(std::vector<std::uint8_t>(accept.begin(), accept.end() - 1)));
  // A hello has the length and version of an accept, so the mark has to tell them apart.
  EXPECT_FALSE(read_transport_accept(write_transport_hello(std::nullopt)));
}

TEST(DisconnectCodeSentence, CoversOnlyTheHostsRefusals) {
  EXPECT_EQ(disconnect_code_sentence(101), "the host runs an incompatible game version");
  EXPECT_EQ(disconnect_code_sentence(102), "the session is full");
  EXPECT_EQ(disconnect_code_sentence(105), "the connection did not identify itself in time");
  EXPECT_EQ(disconnect_code_sentence(107), "too many network messages were sent");
  // 100 and 108 lie just outside the range of the codes tested above.
  for (std::uint32_t code : {0U, 1U, 3U, 4U, 100U, 108U})
    EXPECT_FALSE(disconnect_code_sentence(code)) << code;
}

}  // namespace
}  // namespace zk::enet_transport
