/*
 * Checks the byte layout that TSysStream writes into and reads from a TMemoryStream. Integers are
 * stored little-endian with no padding. Strings are stored as a two-byte length, their raw bytes
 * and one terminator byte. Reads that run past the end return zero and set a truncation mark that
 * stays until it is reset. Each case either writes through a TSysStream wrapped around a fresh
 * memory stream and compares the raw bytes, or reads from a filled stream and checks the values
 * and the final position. The last two tests cover TMemoryStream on its own: seek bounds,
 * resizing, taking the bytes out and the file round trip.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sw/core/Error.h"
#include "sw/formats/USysStream.h"

using namespace sw;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs one writer against an empty memory stream and returns all the bytes it produced, so a table
// row needs only a captureless lambda, which converts to this function pointer, and the bytes it
// should produce.
Bytes Written(void (*write)(TSysStream&)) {
  TMemoryStream ms;
  TSysStream s(ms);
  write(s);
  return ms.Bytes();
}

}  // namespace

TEST(SysStream, IntegersAreLittleEndianWithoutPadding) {
  struct Case {
    const char* name;
    void (*write)(TSysStream&);
    Bytes expected;
  };
  // The "mixed" row shows there is no alignment: a byte, a word and an integer take exactly 1 + 2
  // + 4 = 7 bytes, with each value's low byte first.
  const Case cases[] = {
      {"byte", [](TSysStream& s) { s.WriteByte(0xAB); }, {0xAB}},
      {"word 0x1234", [](TSysStream& s) { s.WriteWord(0x1234); }, {0x34, 0x12}},
      {"word 65535", [](TSysStream& s) { s.WriteWord(65535); }, {0xFF, 0xFF}},
      {"integer -1", [](TSysStream& s) { s.WriteInteger(-1); }, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"integer 0x01020304", [](TSysStream& s) { s.WriteInteger(0x01020304); }, {0x04, 0x03, 0x02, 0x01}},
      {"integer min", [](TSysStream& s) { s.WriteInteger(INT32_MIN); }, {0x00, 0x00, 0x00, 0x80}},
      {"mixed",
       [](TSysStream& s) {
         s.WriteByte(1);
         s.WriteWord(2);
         s.WriteInteger(3);
       },
       {0x01, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.write), c.expected) << c.name;

  // The eleven bytes are read back as a word (34 12), an integer (FF FF FF FF), a second integer
  // (04 03 02 81) and a byte (7F), so 2 + 4 + 4 + 1 bytes use up the stream exactly.
  TMemoryStream ms(Bytes{0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x81, 0x7F});
  TSysStream s(ms);
  EXPECT_EQ(s.ReadWord(), 0x1234);
  EXPECT_EQ(s.ReadInteger(), -1);
  // The last of its four bytes, 0x81, carries the sign bit, so the value read is the negative
  // int32 with the same bit pattern.
  EXPECT_EQ(s.ReadInteger(), static_cast<std::int32_t>(0x81020304));
  EXPECT_EQ(s.ReadByte(), 0x7F);
  EXPECT_EQ(ms.Position(), ms.Size());
  EXPECT_FALSE(s.Truncated());
}

TEST(SysStream, StringsAreLengthBytesAndTerminator) {
  const std::string s300(300, 'x');
  const std::string gbk = "\xD3\xC3\xBB\xA7";  // two GBK characters travel as their four bytes, unconverted
  struct Case {
    std::string value;
    Bytes head;  // the length field
  };
  // The length field is the byte count, low byte first: 300 is 0x012C, stored as 2C 01, and the
  // four GBK bytes give 04 00.
  const Case cases[] = {{"", {0x00, 0x00}}, {"A", {0x01, 0x00}}, {gbk, {0x04, 0x00}}, {s300, {0x2C, 0x01}}};
  for (const auto& c : cases) {
    TMemoryStream ms;
    TSysStream w(ms);
    w.WriteString(c.value);
    // Expected layout: the length field, then the value's bytes unchanged, then a single zero
    // terminator.
    Bytes expected = c.head;
    expected.insert(expected.end(), c.value.begin(), c.value.end());
    expected.push_back(0x00);
    EXPECT_EQ(ms.Bytes(), expected) << c.value.size();

    // The same memory stream is rewound and read by a second TSysStream, so the bytes just written
    // are what gets parsed.
    ms.SetPosition(0);
    TSysStream r(ms);
    EXPECT_EQ(r.ReadString(), c.value);
    // The reader stops just past the terminator, at 2 + size + 1; for the 300-byte string that is
    // 303.
    EXPECT_EQ(ms.Position(), c.value.size() + 3);
    EXPECT_FALSE(r.Truncated());
  }
}

TEST(SysStream, TerminatorIsConsumedWhateverItHolds) {
  // Traced: 02 00 'o' 'k' then 5A gives "ok" with 5A taken as its terminator; 01 00 'x' then FF
  // gives "x"; only 07 is left for ReadByte. A non-zero terminator is not an error and does not
  // set the mark.
  TMemoryStream ms(Bytes{0x02, 0x00, 'o', 'k', 0x5A, 0x01, 0x00, 'x', 0xFF, 0x07});
  TSysStream s(ms);
  EXPECT_EQ(s.ReadString(), "ok");
  EXPECT_EQ(s.ReadString(), "x");
  EXPECT_EQ(s.ReadByte(), 0x07);
  EXPECT_FALSE(s.Truncated());
}

TEST(SysStream, ReadsPastTheEndGiveZerosAndMarkTheStream) {
  struct Case {
    const char* name;
    Bytes input;
    std::int64_t (*read)(TSysStream&);  // returns the value, or the string's size
  };
  const Case cases[] = {
      {"byte of nothing", {}, [](TSysStream& s) -> std::int64_t { return s.ReadByte(); }},
      {"word of one byte", {0x7F}, [](TSysStream& s) -> std::int64_t { return s.ReadWord(); }},
      {"integer of three bytes", {1, 2, 3}, [](TSysStream& s) -> std::int64_t { return s.ReadInteger(); }},
      {"string without length",
       {0x05},
       [](TSysStream& s) -> std::int64_t { return static_cast<std::int64_t>(s.ReadString().size()); }},
      {"string cut in its bytes",
       {0x05, 0x00, 'a', 'b'},
       [](TSysStream& s) -> std::int64_t { return static_cast<std::int64_t>(s.ReadString().size()); }},
      {"string without terminator",
       {0x02, 0x00, 'a', 'b'},
       [](TSysStream& s) -> std::int64_t { return static_cast<std::int64_t>(s.ReadString().size()); }},
  };
  for (const auto& c : cases) {
    TMemoryStream ms(c.input);
    TSysStream s(ms);
    // Every case yields 0, including the strings, so a string cut short comes back empty even when
    // some of its bytes were present, as in the case of 'a' 'b' after a length of 5.
    EXPECT_EQ(c.read(s), 0) << c.name;
    EXPECT_TRUE(s.Truncated()) << c.name;
    // A short read still consumes whatever was left, so the position ends at the stream's size.
    EXPECT_EQ(ms.Position(), ms.Size()) << c.name;
  }

  // The mark stays until reset, so a reader can check once after a run of values.
  TMemoryStream ms(Bytes{0x01});
  TSysStream s(ms);
  EXPECT_EQ(s.ReadByte(), 1);
  EXPECT_FALSE(s.Truncated());
  // The single byte was consumed by the first ReadByte, so the word finds nothing, returns 0 and
  // sets the mark; the following ReadByte also returns 0.
  EXPECT_EQ(s.ReadWord(), 0);
  EXPECT_EQ(s.ReadByte(), 0);
  EXPECT_TRUE(s.Truncated());
  s.ResetTruncated();
  EXPECT_FALSE(s.Truncated());
}

TEST(SysStream, StringLimitIs65535BytesAndLongerIsRefusedWithoutWriting) {
  TMemoryStream ms;
  TSysStream s(ms);
  // kMaxStringLength is the largest count the two-byte length field can hold, so its length is
  // written as FF FF and the stream grows by 65535 + 3.
  const std::string longest(TSysStream::kMaxStringLength, 'y');
  s.WriteString(longest);
  EXPECT_EQ(ms.Size(), 65535u + 3);
  EXPECT_EQ(ms.Bytes()[0], 0xFF);
  EXPECT_EQ(ms.Bytes()[1], 0xFF);

  // One byte over the limit throws Error before anything is written, so the stream size stays the
  // same.
  EXPECT_THROW(s.WriteString(std::string(65536, 'z')), Error);
  EXPECT_EQ(ms.Size(), 65535u + 3);  // nothing of the refused string was written

  ms.SetPosition(0);
  // The same TSysStream can still read after the refused write, and it gets the longest string
  // back intact.
  EXPECT_EQ(s.ReadString(), longest);
}

TEST(SysStream, StreamIsNotOwnedAndValuesGoAtItsPosition) {
  TMemoryStream ms(Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
  ms.SetPosition(1);
  {
    // The TSysStream lives only in this block; its destruction leaves ms usable, and its writes
    // start at ms's current position, 1.
    TSysStream s(ms);
    s.WriteWord(0x0102);
  }
  // Bytes 1 and 2 become 02 01, the word 0x0102 low byte first, and the bytes around them are
  // untouched.
  EXPECT_EQ(ms.Bytes(), (Bytes{0xEE, 0x02, 0x01, 0xEE, 0xEE}));
  EXPECT_EQ(ms.Position(), 3u);
  TSysStream s(ms);
  s.WriteInteger(0);  // overwrites two bytes and grows by two
  EXPECT_EQ(ms.Bytes(), (Bytes{0xEE, 0x02, 0x01, 0, 0, 0, 0}));
}

TEST(MemoryStream, SeekSizeAndBounds) {
  TMemoryStream ms(std::string_view("abcdef"));
  // Seek returns the new position: soEnd −2 on six bytes gives 4, soCurrent +1 then gives 5.
  EXPECT_EQ(ms.Seek(-2, TSeekOrigin::soEnd), 4u);
  EXPECT_EQ(ms.Seek(1, TSeekOrigin::soCurrent), 5u);
  EXPECT_EQ(ms.Seek(0, TSeekOrigin::soBeginning), 0u);
  // A target before 0 or beyond the size throws Error, and so do offsets whose sum would overflow,
  // such as INT64_MAX from the current position.
  EXPECT_THROW(ms.Seek(-1, TSeekOrigin::soBeginning), Error);
  EXPECT_THROW(ms.Seek(1, TSeekOrigin::soEnd), Error);
  EXPECT_THROW(ms.Seek(INT64_MAX, TSeekOrigin::soCurrent), Error);
  EXPECT_THROW(ms.Seek(INT64_MIN, TSeekOrigin::soEnd), Error);

  char buf[8] = {};
  ms.SetPosition(4);
  // Read returns the number of bytes it actually copied: 2 from position 4 of a six-byte stream,
  // even though 8 were asked for.
  EXPECT_EQ(ms.Read(buf, sizeof buf), 2u);
  EXPECT_EQ(std::string(buf, 2), "ef");
  // Shrinking to 3 pulls the position back to the new end; growing to 5 adds zero bytes after
  // "abc".
  ms.SetSize(3);
  EXPECT_EQ(ms.Position(), 3u);
  ms.SetSize(5);
  EXPECT_EQ(ms.Bytes(), (Bytes{'a', 'b', 'c', 0, 0}));
  // TakeBytes hands over all five bytes and leaves an empty stream at position 0.
  EXPECT_EQ(ms.TakeBytes().size(), 5u);
  EXPECT_EQ(ms.Size(), 0u);
  EXPECT_EQ(ms.Position(), 0u);
}

TEST(MemoryStream, FilesRoundTripAndMissingFileIsAnError) {
  const std::string path = ::testing::TempDir() + "memory_stream_test.bin";
  TMemoryStream out(Bytes{0, 1, 2, 0xFF});
  out.SaveToFile(path);
  TMemoryStream in(std::string_view("old"));
  in.Seek(0, TSeekOrigin::soEnd);
  // LoadFromFile replaces the old content and resets the position to 0, even though the stream was
  // positioned at the end of "old".
  in.LoadFromFile(path);
  EXPECT_EQ(in.Bytes(), (Bytes{0, 1, 2, 0xFF}));
  EXPECT_EQ(in.Position(), 0u);
  std::remove(path.c_str());
  // Once the file has been removed, loading it throws Error.
  EXPECT_THROW(in.LoadFromFile(path), Error);
}
