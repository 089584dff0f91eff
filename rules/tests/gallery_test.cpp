// The gallery's rule files on real files: each file lists to its end and
// shows, in order, the values that an independent reader (Python's
// standard library, readelf, pefile, dpkt, mtools, sfdisk, isoinfo,
// tiffinfo, midicsv, Pillow) sees in it. Then every rule file on the
// other formats' files, an empty file and cut copies: a listing or a
// clear message, never a hang or a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <unistd.h>

#include "rules/tests/listing_entries.h"
#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

struct Sample {
  const char* rules;   // rule file in rules/, without .rul
  const char* format;  // the reader's name for the format
  const char* file;    // below rules/tests/fixtures
};

const Sample kSamples[] = {
    {"bmp", "bmp", "samples/bmp/python3-pygame/pygame_icon.bmp"},
    {"bmp", "bmp", "samples/bmp/golang-golang-x-image-dev/yellow_rose-small.bmp"},
    {"bmp", "bmp", "samples/bmp/golang-golang-x-image-dev/yellow_rose-small-v5.bmp"},
    {"bmp", "bmp", "samples/bmp/golang-golang-x-image-dev/colormap.bmp"},
    {"bmp", "bmp", "samples/bmp/golang-golang-x-image-dev/video-001.bmp"},
    {"bmp", "bmp", "built/bmp-core-1bit.bmp"},
    {"bmp", "bmp", "built/bmp-v2-16bit.bmp"},
    {"bmp", "bmp", "built/bmp-v3-32bit.bmp"},
    {"bmp", "bmp", "built/bmp-v4-24bit.bmp"},
    {"wav", "wav", "samples/wav/python3-scipy/test-8000Hz-le-2ch-1byteu.wav"},
    {"wav", "wav", "samples/wav/python3-scipy/test-8000Hz-le-3ch-5S-24bit.wav"},
    {"wav", "wav", "samples/wav/python3-scipy/test-8000Hz-le-5ch-9S-5bit.wav"},
    {"wav", "wav", "samples/wav/python3-scipy/test-48000Hz-2ch-64bit-float-le-wavex.wav"},
    {"wav", "wav", "samples/wav/pidgin-data/alert.wav"},
    {"wav", "wav", "samples/wav/python3-scipy/test-44100Hz-2ch-32bit-float-be.wav"},
    {"wav", "wav", "samples/wav/python3-scipy/test-8000Hz-be-3ch-5S-24bit.wav"},
    {"zip", "zip", "samples/zip/golang-1.19-src/test.zip"},
    {"zip", "zip", "samples/zip/golang-1.19-src/dd.zip"},
    {"zip", "zip", "samples/zip/golang-1.19-src/go-with-datadesc-sig.zip"},
    {"zip", "zip", "samples/zip/golang-1.19-src/zip64.zip"},
    {"zip", "zip", "samples/zip/golang-1.19-src/winxp.zip"},
    {"zip", "zip", "samples/zip/libatinject-jsr330-api-java/atinject-jsr330-api-1.0.jar"},
    // A descriptor without its signature, UTF-8 names with and without bit
    // 11, a zip64 end record, a program before the archive.
    {"zip", "zip", "samples/zip/golang-1.19-src/go-no-datadesc-sig.zip"},
    {"zip", "zip", "samples/zip/golang-1.19-src/utf8-infozip.zip"},
    {"zip", "zip", "samples/zip/golang-1.19-src/utf8-osx.zip"},
    {"zip", "zip", "samples/zip/golang-1.19-src/zip64-2.zip"},
    {"zip", "zip", "samples/zip/golang-1.19-src/test-prefix.zip"},
    {"zip", "zip", "built/zip-descriptors.zip"},
    {"elf", "elf", "samples/elf/libc6-armhf-cross/libutil.so.1"},
    {"elfmsb", "elf", "samples/elf/libc6-s390x-cross/libutil.so.1"},
    {"elf", "elf", "samples/elf/golang-1.19-src/gcc-amd64-linux-exec"},
    {"elfmsb", "elf", "samples/elf/golang-1.19-src/go-relocation-test-gcc540-mips.obj"},
    // One rule file for both byte orders, under either name.
    {"elf", "elf", "samples/elf/libc6-s390x-cross/libutil.so.1"},
    {"elf", "elf", "samples/elf/golang-1.19-src/go-relocation-test-gcc540-mips.obj"},
    {"elfmsb", "elf", "samples/elf/golang-1.19-src/gcc-amd64-linux-exec"},
    {"elf", "elf", "samples/elf/golang-1.19-src/go-relocation-test-gcc620-sparc64.obj"},
    {"elf", "elf", "samples/elf/golang-1.19-src/gcc-386-freebsd-exec"},
    // The section headers before the sections' contents; a core dump's
    // program headers and notes, no sections.
    {"elf", "elf", "samples/elf/golang-1.19-src/go-relocation-test-gcc424-x86-64.obj"},
    {"elf", "elf", "samples/elf/golang-1.19-src/hello-world-core.head"},
    // The program headers behind the section headers and the sections.
    {"elf", "elf", "built/elf-program-headers-last"},
    {"png", "png", "samples/png/golang-1.19-src/basn3p01.png"},
    {"png", "png", "samples/png/golang-1.19-src/basn6a08.png"},
    {"png", "png", "samples/png/golang-golang-x-image-dev/yellow_rose-small-v5.png"},
    {"png", "png", "samples/png/pidgin-data/video.png"},
    {"png", "png", "samples/png/pidgin-data/log-out.png"},
    {"png", "png", "built/png-itxt.png"},
    {"gif", "gif", "samples/gif/apache2-data/patch.gif"},
    {"gif", "gif", "samples/gif/apache2-data/blank.gif"},
    {"gif", "gif", "samples/gif/lazarus-src-2.2/s01i3p01.gif"},
    {"gif", "gif", "samples/gif/lazarus-src-2.2/s01i3p01.png.gif"},
    {"gif", "gif", "samples/gif/golang-1.19-src/video-001.interlaced.gif"},
    {"gif", "gif", "built/gif-no-tables.gif"},
    // Two frames with a loop count, a comment, graphic controls and an
    // application extension of another program; a plain text extension.
    {"gif", "gif", "built/gif-animated.gif"},
    {"gif", "gif", "built/gif-plain-text.gif"},
    {"tar", "tar", "samples/tar/golang-1.19-src/gnu.tar"},
    {"tar", "tar", "samples/tar/golang-1.19-src/ustar.tar"},
    {"tar", "tar", "samples/tar/golang-1.19-src/v7.tar"},
    {"tar", "tar", "samples/tar/golang-1.19-src/star.tar"},
    {"tar", "tar", "samples/tar/golang-1.19-src/pax.tar"},
    // GNU sparse maps (base-256 offsets, extension blocks), pax sparse
    // files and global headers, devices and links, a directory dump.
    {"tar", "tar", "samples/tar/golang-1.19-src/gnu-sparse-big.tar"},
    {"tar", "tar", "samples/tar/golang-1.19-src/sparse-formats.tar"},
    {"tar", "tar", "samples/tar/golang-1.19-src/pax-global-records.tar"},
    {"tar", "tar", "samples/tar/golang-1.19-src/hdr-only.tar"},
    {"tar", "tar", "samples/tar/golang-1.19-src/gnu-incremental.tar"},
    {"tar", "tar", "built/tar-base256.tar"},
    {"sqlite", "sqlite", "built/sqlite-1k-index.db"},
    {"sqlite", "sqlite", "built/sqlite-wal-utf16-free.db"},
    {"pe", "pe", "samples/pe/golang-1.19-src/gcc-386-mingw-exec"},
    {"pe", "pe", "samples/pe/golang-1.19-src/gcc-386-mingw-no-symbols-exec"},
    {"pe", "pe", "samples/pe/golang-1.19-src/vmlinuz-4.15.0-47-generic"},
    {"pe", "pe", "samples/pe/systemd-boot-efi/linuxx64.efi.stub"},
    // A PE32+ DLL with exports and imports; NT headers inside the DOS
    // header.
    {"pe", "pe", "samples/pe/libz-mingw-w64/zlib1.dll"},
    {"pe", "pe", "built/pe-nt-in-dos-header.exe"},
    {"pcap", "pcap", "samples/pcap/golang-github-google-gopacket-dev/test_dns.pcap"},
    {"pcap", "pcap", "samples/pcap/golang-github-google-gopacket-dev/test_ethernet.pcap"},
    {"pcap", "pcap", "samples/pcap/golang-github-google-gopacket-dev/test_loopback.pcap"},
    {"pcap", "pcap", "built/pcap-msb-nano.pcap"},
    {"fat", "fat", "samples/fat/ipxe/efi.img.head"},
    {"fat", "fat", "built/fat12-floppy.img"},
    {"fat", "fat", "built/fat16.img"},
    {"fat", "fat", "built/fat32.img"},
    {"fat", "fat", "built/fat32-4k-sectors.img"},
    {"mbr", "mbr", "built/mbr-dos.img"},
    {"mbr", "mbr", "built/mbr-gpt.img"},
    {"mbr", "mbr", "samples/iso9660/ipxe/ipxe.iso.head"},
    {"iso9660", "iso9660", "samples/iso9660/ipxe/ipxe.iso.head"},
    {"iso9660", "iso9660", "samples/iso9660/memtest86+/memtest86+x64.iso.head"},
    {"iso9660", "iso9660", "built/iso9660-plain.iso"},
    {"tiff", "tiff", "samples/tiff/golang-golang-x-image-dev/bw-packbits.tiff"},
    {"tiff", "tiff", "samples/tiff/golang-golang-x-image-dev/bw-uncompressed.tiff"},
    {"tiff", "tiff", "samples/tiff/golang-golang-x-image-dev/video-001-paletted.tiff"},
    {"tiff", "tiff", "samples/tiff/golang-golang-x-image-dev/video-001-uncompressed.tiff"},
    {"tiff", "tiff", "samples/tiff/libpython3.11-testsuite/python.tiff"},
    {"tiff", "tiff", "built/tiff-big.tif"},
    {"tiff", "tiff", "built/tiff-mm-two-pages.tif"},
    {"midi", "midi", "samples/midi/planetblupi-music-midi/music003.mid"},
    {"midi", "midi", "built/midi-format0.mid"},
    {"ico", "ico", "samples/ico/cgit/favicon.ico"},
    {"ico", "ico", "built/ico-png.ico"},
    {"ico", "ico", "built/cur-1bit.cur"},
    // Bitmaps of 32 bits a pixel and a 256-pixel PNG in one icon.
    {"ico", "ico", "samples/ico/idle-python3.11/idle.ico"},
    {"gzip", "gzip", "samples/gzip/golang-1.19-src/sign.input.gz"},
    {"gzip", "gzip", "samples/gzip/golang-1.19-src/hello-world-core.gz"},
    {"gzip", "gzip", "samples/gzip/golang-github-google-gopacket-dev/changelog.Debian.gz"},
    {"gzip", "gzip", "built/gzip-bgzf.gz"},
    {"gzip", "gzip", "built/gzip-all-fields.gz"},
    // pcapng: both byte orders, sections of either order in one file
    // (be-test202), every block type the tests' writer knows.
    {"pcapng", "pcapng", "samples/pcapng/golang-github-google-gopacket-dev/le-test202.pcapng"},
    {"pcapng", "pcapng", "samples/pcapng/golang-github-google-gopacket-dev/be-test202.pcapng"},
    {"pcapng", "pcapng", "samples/pcapng/golang-github-google-gopacket-dev/le-test102.pcapng"},
    {"pcapng", "pcapng", "samples/pcapng/golang-github-google-gopacket-dev/be-test101.pcapng"},
    {"pcapng", "pcapng", "samples/pcapng/golang-github-google-gopacket-dev/be-test018.pcapng"},
    {"pcapng", "pcapng", "samples/pcapng/golang-github-google-gopacket-dev/le-test010.pcapng"},
    // JPEG: JFIF baseline, progressive, grey, Adobe RGB; Exif in both orders.
    {"jpeg", "jpeg", "samples/jpeg/golang-1.19-src/video-001.q50.420.jpeg"},
    {"jpeg", "jpeg", "samples/jpeg/golang-1.19-src/video-001.q50.420.progressive.jpeg"},
    {"jpeg", "jpeg", "samples/jpeg/golang-1.19-src/video-005.gray.q50.jpeg"},
    {"jpeg", "jpeg", "samples/jpeg/golang-1.19-src/video-001.rgb.jpeg"},
    {"jpeg", "jpeg", "samples/jpeg/golang-github-rwcarlsen-goexif-dev/f1-exif.jpg"},
    {"jpeg", "jpeg", "samples/jpeg/golang-github-rwcarlsen-goexif-dev/has-lens-info.jpg"},
    {"jpeg", "jpeg", "samples/jpeg/golang-github-rwcarlsen-goexif-dev/sample1.jpg"},
    // Mach-O: 32- and 64-bit executables and objects, a dSYM, a fat file;
    // big-endian 32- and 64-bit objects built.
    {"macho", "macho", "samples/macho/golang-1.19-src/gcc-386-darwin-exec"},
    {"macho", "macho", "samples/macho/golang-1.19-src/gcc-amd64-darwin-exec"},
    {"macho", "macho", "samples/macho/golang-1.19-src/clang-386-darwin.obj"},
    {"macho", "macho", "samples/macho/golang-1.19-src/clang-amd64-darwin.obj"},
    {"macho", "macho", "samples/macho/golang-1.19-src/clang-amd64-darwin-exec-with-rpath"},
    {"macho", "macho", "samples/macho/golang-1.19-src/gcc-amd64-darwin-exec-debug"},
    {"macho", "macho", "samples/macho/golang-1.19-src/fat-gcc-386-amd64-darwin-exec"},
    {"macho", "macho", "built/macho-ppc-msb.o"},
    {"macho", "macho", "built/macho-ppc64-msb.o"},
    // Java class files: Java 5 to 17, every constant pool tag javac and
    // the jars' compilers write, a module declaration (no superclass).
    {"class", "class", "samples/class/libatinject-jsr330-api-java/Inject.class"},
    {"class", "class", "samples/class/libatinject-jsr330-api-java/Provider.class"},
    {"class", "class", "samples/class/libguava-java/Hashing$LinearCongruentialGenerator.class"},
    {"class", "class", "samples/class/libcommons-lang3-java/RandomUtils.class"},
    {"class", "class", "samples/class/libcommons-io-java/CharacterFilterReader.class"},
    {"class", "class", "samples/class/liberror-prone-java/ValidationException.class"},
    {"class", "class", "built/class-module-info.class"},
    {"class", "class", "built/class-record-point.class"},
    // MP4 and QuickTime, made by ffmpeg: the movie box first or last,
    // fragments, 64-bit sizes, a box to the end of the file, uuid boxes.
    {"mp4", "mp4", "built/mp4-faststart.mp4"},
    {"mp4", "mp4", "built/mp4-mdat-to-end.mp4"},
    {"mp4", "mp4", "built/mp4-fragmented.mp4"},
    {"mp4", "mp4", "built/mov-mjpeg.mov"},
    {"mp4", "mp4", "built/mov-largesize.mov"},
    {"mp4", "mp4", "built/m4a-aac.m4a"},
    {"mp4", "mp4", "built/ismv-uuid.ismv"},
};

const char* const kRuleFiles[] = {"bmp", "wav", "zip", "elf", "elfmsb",
                                  "png", "gif", "tar", "sqlite", "pe", "pcap", "fat",
                                  "mbr", "iso9660", "tiff", "midi", "ico",
                                  "gzip",
                                  "pcapng", "jpeg", "class", "mp4",
                                  "macho"};

std::string FixturePath(const std::string& file) {
  return SourcePath("rules/tests/fixtures/" + file);
}

// Each rule file compiled once per run of the test program.
const std::string& Compiled(const std::string& rules) {
  static std::map<std::string, std::string> compiled;
  auto found = compiled.find(rules);
  if (found != compiled.end()) return found->second;
  RunResult r = RunProgram(BinPath("vexl4gl"),
                           {SourcePath("rules/" + rules + ".rul")});
  EXPECT_EQ(r.exit_code, 0) << rules << ".rul: " << r.err;
  return compiled[rules] = r.out;
}

RunResult List(const std::string& rules, const std::string& path) {
  RunOptions options;
  options.stdin_bytes = Compiled(rules);
  options.timeout_seconds = 30;
  return RunProgram(BinPath("vexlfi"), {"--json", path}, options);
}

// What the independent reader prints, or why it cannot run here (then
// `skip` is set and the caller skips).
std::string Reader(const std::string& format, const std::string& path,
                   std::string& skip) {
  if (access("/usr/bin/python3", X_OK) != 0) {
    skip = "/usr/bin/python3 is missing (Debian package python3)";
    return "";
  }
  RunResult r = RunProgram(
      "/usr/bin/python3",
      {SourcePath("rules/tests/readers/read_sample.py"), format, path});
  if (r.exit_code == 2) skip = r.err;
  EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 2) << path << ": " << r.err;
  return r.out;
}

std::string ReadableErr(const RunResult& r) {
  return DropLines(r.err, {"Vexlor "});
}

// The listing of `bytes` by `rules`, the bytes put in a file for the run.
RunResult ListBytes(const std::string& rules, const std::string& bytes) {
  std::string dir = MakeTempDir();
  WriteFile(dir + "/file", bytes);
  RunResult r = List(rules, dir + "/file");
  RemoveTree(dir);
  return r;
}

// A run that listed to its end and showed the `expected` PATH<TAB>VALUE
// lines in order.
testing::AssertionResult Listed(const RunResult& r, const std::string& expected) {
  std::string missing = FindInOrder(ReadListing(r.out), ReadExpected(expected));
  if (r.exit_code == 0 && missing.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "exit code " << r.exit_code << ", "
                                     << (missing.empty() ? "all found" : missing)
                                     << "\n" << r.err;
}

// A run that ended with an error of the rule file's `message`.
testing::AssertionResult EndedWith(const RunResult& r, const std::string& message) {
  if (r.exit_code == 3 && r.err.find("): " + message + "\n") != std::string::npos)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "exit code " << r.exit_code << "\n" << r.err;
}

// Numbers as bytes, least or most significant first.
std::string Le16(uint32_t v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
std::string Be32(uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}
std::string Be64(uint64_t v) { return Be32(uint32_t(v >> 32)) + Be32(uint32_t(v)); }

// A little-endian TIFF directory entry: tag, type, count and its value or
// the offset of its values.
std::string IfdEntry(int tag, int type, uint32_t count, const std::string& value) {
  return Le16(tag) + Le16(type) + Le32(count) + value;
}

class GalleryFormat : public testing::TestWithParam<const char*> {};

TEST_P(GalleryFormat, ListingShowsWhatIndependentReadersSee) {
  int checked = 0;
  for (const auto& s : kSamples) {
    if (std::string(s.format) != GetParam()) continue;
    SCOPED_TRACE(std::string(s.rules) + ".rul on " + s.file);
    std::string skip;
    std::string expected = Reader(s.format, FixturePath(s.file), skip);
    if (!skip.empty()) GTEST_SKIP() << "independent reader unavailable: " << skip;
    RunResult r = List(s.rules, FixturePath(s.file));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << ReadableErr(r);
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    std::vector<Entry> want = ReadExpected(expected);
    EXPECT_GT(want.size(), 5u);
    EXPECT_EQ(FindInOrder(ReadListing(r.out), want), "");
    ++checked;
  }
  EXPECT_GT(checked, 1);
}

INSTANTIATE_TEST_SUITE_P(Gallery, GalleryFormat,
                         testing::Values("bmp", "wav", "zip", "elf", "png",
                                         "gif", "tar", "sqlite", "pe",
                                         "pcap", "fat", "mbr", "iso9660",
                                         "tiff", "midi", "ico", "gzip",
                                         "pcapng", "jpeg", "class", "mp4",
                                         "macho"));

// The rule files compile as they stand, without a warning.
TEST(GalleryRules, CompileWithoutWarnings) {
  for (const char* rules : kRuleFiles) {
    SCOPED_TRACE(rules);
    RunResult r = RunProgram(BinPath("vexl4gl"),
                             {SourcePath(std::string("rules/") + rules + ".rul")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("Warning"), std::string::npos) << r.err;
  }
}

// elfmsb.rul keeps its name for the rules of elf.rul, which list either
// byte order: its rules are elf.rul's, line for line.
TEST(GalleryRules, ElfMsbRulesAreElfRules) {
  auto rules_of = [](const std::string& name) {
    std::string text = ReadFile(SourcePath("rules/" + name + ".rul"));
    return text.substr(text.find("\n(ORDER)"));
  };
  EXPECT_EQ(rules_of("elf"), rules_of("elfmsb"));
}

// A file that is not ELF, or whose class or byte order is neither 1 nor
// 2, lists its identification bytes and ends there with an error instead
// of walking garbage offsets.
TEST(GalleryRules, ElfOfUnknownClassOrOrderEndsAfterItsIdentification) {
  struct Case {
    const char* file;
    size_t at;   // the byte changed, or 0 for none
    char value;  // its new value
    const char* message;
  } cases[] = {
      {"samples/png/golang-1.19-src/basn3p01.png", 0, 0, "Not an ELF file"},
      {"samples/elf/libc6-armhf-cross/libutil.so.1", 4, 3,
       "Not an ELF file: class neither 1 nor 2"},
      {"samples/elf/libc6-s390x-cross/libutil.so.1", 5, 0,
       "Not an ELF file: byte order neither 1 nor 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string bytes = ReadFile(FixturePath(c.file));
    if (c.at != 0) bytes[c.at] = c.value;
    RunResult r = ListBytes("elf", bytes);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find(std::string("ERROR(offset 0x10): ") + c.message + "\n"),
              std::string::npos)
        << r.err;
    std::vector<Entry> listed = ReadListing(r.out);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.back().path[0].name, "IDENT");
    EXPECT_EQ(listed.back().path.back().name, "PAD");
  }
}

// A file whose signature or magic number is not the format's is an error
// (exit code 3, the rule file's message) after the fields that hold it;
// an MBR without a GPT behind it lists the fields that would say so and
// ends there.
TEST(GalleryRules, FilesOfAnotherKindAreErrorsAfterTheSignature) {
  struct Case {
    const char* rules;
    const char* file;
    const char* message;  // the error's text, or "" for a listing that ends
    const char* last;     // the path of the last value listed
  } cases[] = {
      {"sqlite", "samples/png/golang-1.19-src/basn3p01.png",
       "Not an SQLite 3 database", "HEADER.SQLITEVERSION"},
      {"pe", "samples/elf/golang-1.19-src/gcc-amd64-linux-exec",
       "Not a PE image: no MZ", "DOS.NTOFFSET"},
      // "MZ" at the start, but no "PE\0\0" where the header points.
      {"pe", "built/pe-dos-only.exe", "Not a PE image: no PE signature",
       "NT.SIGNATURE"},
      {"pcap", "samples/gif/golang-1.19-src/video-001.interlaced.gif",
       "Not a pcap file", "MAGIC"},
      {"fat", "samples/png/golang-1.19-src/basn3p01.png",
       "Not a FAT boot sector: no jump", "BOOT.SECTORSIZE"},
      {"mbr", "samples/gif/golang-1.19-src/video-001.interlaced.gif",
       "No MBR: no signature 0xAA55 at offset 510", "MBR.SIGNATURE"},
      {"mbr", "built/mbr-dos.img", "", "GPT.SIGNATURE2"},
      {"iso9660", "built/fat32.img", "Not an ISO 9660 volume descriptor",
       "DESCRIPTOR.VERSION"},
      {"tiff", "samples/gif/golang-1.19-src/video-001.interlaced.gif",
       "Not a TIFF file: no byte order", "BYTEORDER"},
      {"midi", "built/tiff-mm-two-pages.tif", "Not a Standard MIDI File",
       "HEADER.LENGTH"},
      {"ico", "built/midi-format0.mid", "Not an icon or cursor file",
       "HEADER.IMAGES"},
      {"gzip", "built/midi-format0.mid", "Not a gzip file", "HEADER.OS"},
      // The signature's two codes, then the RECORD's joined text.
      {"png", "built/gzip-bgzf.gz", "Not a PNG file", "SIGNATURE"},
      {"bmp", "samples/gif/apache2-data/blank.gif", "Not a bitmap", "FILEHEADER.OFFBITS"},
      {"wav", "built/gzip-bgzf.gz", "Not a RIFF or RIFX file", "RIFF.ID"},
      {"jpeg", "samples/png/golang-1.19-src/basn3p01.png",
       "Not a JPEG file: no SOI marker", "SOI"},
      {"macho", "samples/elf/golang-1.19-src/gcc-amd64-linux-exec",
       "Not a Mach-O file", "MAGIC"},
      {"pcapng", "samples/pcap/golang-github-google-gopacket-dev/test_dns.pcap",
       "Not a pcapng file: no section header", "BLOCK.TYPE"},
      {"class", "samples/png/golang-1.19-src/basn3p01.png", "Not a Java class file",
       "MAGIC"},
      {"mp4", "samples/png/golang-1.19-src/basn3p01.png",
       "Not an MP4 or QuickTime file: no ftyp, moov, mdat or free box first", "BOX.TYPE"},
      {"gif", "samples/png/golang-1.19-src/basn3p01.png", "Not a GIF file", "SIGNATURE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rules) + " on " + c.file);
    RunResult r = List(c.rules, FixturePath(c.file));
    if (*c.message) {
      EXPECT_TRUE(EndedWith(r, c.message));
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.err;
    }
    std::vector<Entry> listed = ReadListing(r.out);
    ASSERT_FALSE(listed.empty());
    std::string last;
    for (const auto& part : listed.back().path)
      last += (last.empty() ? "" : ".") + part.name;
    EXPECT_EQ(last, c.last);
  }
}

// Values the readers do not print but the rules must get right: the pad
// byte after an odd chunk, data found by scanning when a descriptor holds
// the sizes, the end of a chunk walk.
TEST(GalleryRules, ListsTheStructureAroundTheValues) {
  struct Case {
    const char* rules;
    const char* file;
    const char* expected;  // PATH<TAB>VALUE lines, in listing order
  } cases[] = {
      // 45 bytes of data, then the pad byte, then the end of the file.
      {"wav", "samples/wav/python3-scipy/test-8000Hz-le-3ch-5S-24bit.wav",
       "CHUNK(1).DATA\t44\nCHUNK(1).PAD\t0\n"},
      // The header gives no size: the central directory does, and the
      // descriptor follows the data; the next record after it.
      {"zip", "samples/zip/golang-1.19-src/dd.zip",
       "LOCAL.CSIZE\t0\nLOCAL.DATA\t38\nLOCAL.DESCRIPTOR.SIG\t134695760\n"
       "LOCAL.DESCRIPTOR.CSIZE\t24\nLOCAL.DESCRIPTOR.USIZE\t25\n"
       "SIG\t33639248\n"},
      // A descriptor without its signature after sizes the header gives.
      {"zip", "samples/zip/golang-1.19-src/go-no-datadesc-sig.zip",
       "LOCAL.DATA\t61\nLOCAL.DESCRIPTOR.CRC\t2117232040\n"
       "LOCAL.DESCRIPTOR.USIZE\t4\nSIG\t67324752\nLOCAL.NAME\t\"bar.txt\"\n"},
      // The PEAK chunk is no known chunk: its body is a dump.
      {"wav", "samples/wav/python3-scipy/test-48000Hz-2ch-64bit-float-le-wavex.wav",
       "CHUNK(2).ID\t\"PEAK\"\nCHUNK(2).SIZE\t24\nCHUNK(2).BODY\t80\n"},
      // IEND ends the chunks; nothing trails.
      {"png", "samples/png/golang-1.19-src/basn3p01.png",
       "CHUNK.TYPE\t\"IEND\"\nCHUNK.CRC\t2923585666\n"},
      // A simple packet's 314 bytes, padded to 316; one cut to its block's
      // 96 bytes (original length 314) has no padding; an enhanced
      // packet's 342 bytes padded to 344.
      {"pcapng", "samples/pcapng/golang-github-google-gopacket-dev/le-test010.pcapng",
       "BLOCK(2).SPB.ORIGINAL\t314\nBLOCK(2).SPB.CAPTURED\t314\n"
       "BLOCK(2).SPB.DATA\t140\nBLOCK(2).SPB.PAD\t454\nBLOCK(2).TRAILER\t332\n"},
      {"pcapng", "samples/pcapng/golang-github-google-gopacket-dev/be-test101.pcapng",
       "BLOCK(10).LENGTH\t112\nBLOCK(10).SPB.ORIGINAL\t314\n"
       "BLOCK(10).SPB.CAPTURED\t96\nBLOCK(10).SPB.DATA\t688\n"
       "BLOCK(10).TRAILER\t112\nBLOCK(11).TYPE\t5\n"},
      {"pcapng", "samples/pcapng/golang-github-google-gopacket-dev/le-test102.pcapng",
       "BLOCK(11).EPB.CAPTURED\t342\nBLOCK(11).EPB.PAD\t1098\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rules) + " on " + c.file);
    EXPECT_TRUE(Listed(List(c.rules, FixturePath(c.file)), c.expected));
  }
}

// gif.rul computes a colour table's size from its packed byte: each of the
// 128 values of a screen's flags with the table bit, and of an image's
// (the reserved bits too), must be followed by a table of 3 * 2^(n+1)
// bytes and then the next block.
TEST(GalleryRules, GifColourTablesOfEveryFlagValue) {
  auto gif = [](int screen_flags, int image_flags) {
    std::string bytes = "GIF89a";
    bytes += std::string("\x02\x00\x02\x00", 4);
    bytes += static_cast<char>(screen_flags);
    bytes += std::string(2, '\0');
    if (screen_flags & 0x80) bytes += std::string(3 * (2 << (screen_flags & 7)), 'G');
    if (image_flags) {
      bytes += std::string("\x2C\0\0\0\0\x02\0\x02\0", 9);
      bytes += static_cast<char>(image_flags);
      bytes += std::string(3 * (2 << (image_flags & 7)), 'L');
      bytes += std::string("\x02\x01\x44\x00", 4);  // code size, sub-block, end
    }
    return bytes + "\x3B";
  };
  struct Case {
    int screen, image;
    std::string expected;
  };
  std::vector<Case> cases;
  for (int flags = 0x80; flags <= 0xFF; ++flags)
    cases.push_back({flags, 0,
                     "SCREEN.FLAGS.TABLESIZE\t" + std::to_string(flags & 7) +
                         "\nSCREEN.FLAGS.GLOBALTABLE\t1\nGLOBAL\t13\n"
                         "BLOCK.INTRODUCER\t59\n"});
  for (int flags = 0x80; flags <= 0xFF; ++flags) {
    cases.push_back({0, flags,
                     "BLOCK.INTRODUCER\t44\nBLOCK.IMAGE.FLAGS.TABLESIZE\t" +
                         std::to_string(flags & 7) + "\nBLOCK.IMAGE.FLAGS.RESERVED\t" +
                         std::to_string((flags >> 3) & 3) +
                         "\nBLOCK.IMAGE.FLAGS.LOCALTABLE\t1\nBLOCK.IMAGE.LOCAL\t23\n"
                         "BLOCK.IMAGE.CODESIZE\t2\nBLOCK.IMAGE.TERMINATOR\t0\n"
                         "BLOCK.INTRODUCER\t59\n"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE("screen flags " + std::to_string(c.screen) +
                 ", image flags " + std::to_string(c.image));
    EXPECT_TRUE(Listed(ListBytes("gif", gif(c.screen, c.image)), c.expected));
  }
}

// tar.rul skips a member's data by its size rounded up to whole blocks: a
// size with a digit in each octal place (0o1234567: 668 whole blocks and
// 375 bytes) is one dump and the rest of its last block, and the next
// header is found after them. A first header whose checksum is wrong is
// no tar header.
TEST(GalleryRules, TarDataIsSkippedByItsSizeToTheNextHeader) {
  auto header = [](const std::string& name, const std::string& size) {
    std::string h(512, '\0');
    h.replace(0, name.size(), name);
    h.replace(100, 7, "0000644");
    h.replace(124, 11, size);
    h.replace(148, 8, "        ");
    h.replace(156, 1, "0");
    h.replace(257, 5, "ustar");
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    char field[8];
    std::snprintf(field, sizeof field, "%06o", sum);
    h.replace(148, 7, std::string(field, 6) + '\0');
    return h;
  };
  const size_t size = 01234567;
  std::string tar = header("big", "00001234567");
  tar += std::string(size, 'x') + std::string(512 - size % 512, '\0');
  tar += header("next", "00000000000") + std::string(1024, '\0');
  RunResult r = ListBytes("tar", tar);
  EXPECT_TRUE(Listed(r, "HEADER.NAME\t\"big\"\nHEADER.SIZE\t" + std::to_string(size) +
                            "\nDATA\t512\nHEADER.NAME\t\"next\"\nHEADER.SIZE\t0\n"
                            "ENDOFARCHIVE.BLOCK\t" + std::to_string(2 + 669) + "\n"));
  // The data's last line, then no line of the zero bytes after it.
  std::vector<Entry> listed = ReadListing(r.out);
  auto data = std::find_if(listed.begin(), listed.end(), [](const Entry& e) {
    return e.path.back().name == "DATA" && e.value == std::to_string(512 + size / 16 * 16);
  });
  ASSERT_NE(data, listed.end());
  EXPECT_EQ((data + 1)->path[0].name, "HEADER");

  tar[150] ^= 1;  // a digit of the checksum
  EXPECT_TRUE(EndedWith(ListBytes("tar", tar),
                        "Not a tar archive: the header's checksum is wrong"));
}

// A Mach-O universal binary starts with 0xCAFEBABE as a class file does;
// its count of architectures, where a class file has its major version,
// tells the two apart.
TEST(GalleryRules, ClassRulesRefuseAMachOUniversalBinary) {
  std::string fat("\xCA\xFE\xBA\xBE\x00\x00\x00\x02", 8);
  for (uint32_t cpu : {0x01000007u, 0x0100000Cu})  // x86_64, arm64
    fat += Be32(cpu) + std::string(16, '\0');
  RunResult r = ListBytes("class", fat);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_NE(r.err.find("): Not a Java class file: major version below 45"),
            std::string::npos)
      << r.err;
  std::vector<Entry> listed = ReadListing(r.out);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.back().path.back().name, "MAJOR");
  EXPECT_EQ(listed.back().value, "2");
}

// jpeg.rul on a small image: fill bytes before a marker; an Exif segment
// whose IFD1 lies before IFD0 and whose text lies outside its entry; scan
// data with a stuffed 0xFF and a restart marker, ended by EOI; bytes after
// EOI. An IFD chain that comes back to an IFD it listed is an error.
TEST(GalleryRules, JpegMarkersExifDirectoriesAndScans) {
  // TIFF offsets: header 0-7, the text at 8, IFD1 at 16, IFD0 at 34.
  auto tiff = [&](uint32_t ifd1_next) {
    return std::string("II*\0", 4) + Le32(34) + std::string("Camera\0\0", 8) +
           Le16(1) + IfdEntry(274, 3, 1, Le16(6) + Le16(0)) + Le32(ifd1_next) +
           Le16(1) + IfdEntry(272, 2, 7, Le32(8)) + Le32(16);
  };
  auto jpeg = [&](const std::string& tiff_bytes) {
    std::string exif = "Exif" + std::string(2, '\0') + tiff_bytes;
    std::string app1 = "\xFF\xE1" + std::string{char((exif.size() + 2) >> 8),
                                                 char((exif.size() + 2) & 0xFF)} + exif;
    return "\xFF\xD8" + app1 + std::string("\xFF\xFF\xFE\x00\x04hi", 7) +
           std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10) +
           std::string("\x12\x34\xFF\x00\x56\xFF\xD0\x78\xFF\xD9", 10) + "junk";
  };
  const size_t scan = 2 + 62 + 7 + 10;  // where the scan data starts
  std::string expected =
      "SEGMENT(0).MARKER\t225\nSEGMENT(0).EXIF.BYTEORDER\t\"II\"\n"
      "SEGMENT(0).EXIF.IFD(0).KIND\t0\nSEGMENT(0).EXIF.IFD(0).ENTRY.TAG\t272\n"
      "SEGMENT(0).EXIF.IFD(0).ENTRY.TEXT\t\"Camera\"\n"
      "SEGMENT(0).EXIF.IFD(0).NEXT\t16\nSEGMENT(0).EXIF.IFD(1).KIND\t1\n"
      "SEGMENT(0).EXIF.IFD(1).ENTRY.SHORTS\t6\nSEGMENT(0).EXIF.IFD(1).NEXT\t0\n"
      "SEGMENT(1).FILL\t255\nSEGMENT(1).MARKER\t254\nSEGMENT(1).COMMENT\t\"hi\"\n"
      "SEGMENT(2).MARKER\t218\nSEGMENT(2).SOS.SE\t63\n"
      "SEGMENT(2).SCAN(0).DATA\t" + std::to_string(scan) + "\n"
      "SEGMENT(2).SCAN(0).CODE\t0\nSEGMENT(2).SCAN(1).CODE\t208\n"
      "SEGMENT(2).SCAN(2).DATA\t" + std::to_string(scan + 7) + "\n"
      "SEGMENT(3).MARKER\t217\nTRAILER\t" + std::to_string(scan + 10) + "\n";
  EXPECT_TRUE(Listed(ListBytes("jpeg", jpeg(tiff(0))), expected));
  // IFD1's next IFD is IFD0 again.
  EXPECT_TRUE(EndedWith(ListBytes("jpeg", jpeg(tiff(34))), "AT visits offset 0x2E again"));
}

// mp4.rul on boxes no ffmpeg file holds: a movie header of version 1
// (64-bit times), a 64-bit size in a nested box, a uuid box; and a box
// whose size is less than its header.
TEST(GalleryRules, Mp4VersionOneHeadersAndBoxSizes) {
  std::string mvhd = Be32(120) + "mvhd" + std::string{1, 0, 0, 0} + Be64(0x100000000) +
                     Be64(0x100000001) + Be32(600) + Be64(0x200000000) +
                     std::string(80, '\0');
  std::string free64 = Be32(1) + "free" + Be64(20) + "abcd";
  std::string uuid = Be32(28) + "uuid" + std::string(16, '\x11') + "wxyz";
  std::string moov = Be32(8 + 120 + 20 + 28) + "moov" + mvhd + free64 + uuid;
  std::string file = Be32(16) + "ftyp" + "mp42" + Be32(1) + moov;
  std::string expected =
      "BOX(1).BOX(0).MVHD.VERSION\t1\nBOX(1).BOX(0).MVHD.V1.CREATION\t4294967296\n"
      "BOX(1).BOX(0).MVHD.V1.MODIFICATION\t4294967297\n"
      "BOX(1).BOX(0).MVHD.V1.TIMESCALE\t600\nBOX(1).BOX(0).MVHD.V1.DURATION\t8589934592\n"
      "BOX(1).BOX(1).SIZE\t1\nBOX(1).BOX(1).LARGESIZE\t20\nBOX(1).BOX(1).LENGTH\t20\n"
      "BOX(1).BOX(1).DATA\t" + std::to_string(16 + 8 + 120 + 16) + "\n"
      "BOX(1).BOX(2).TYPE\t\"uuid\"\nBOX(1).BOX(2).USERTYPE\t1229782938247303441\n"
      "BOX(1).BOX(2).DATA\t" + std::to_string(16 + 8 + 120 + 20 + 24) + "\n";
  EXPECT_TRUE(Listed(ListBytes("mp4", file), expected));
  EXPECT_TRUE(EndedWith(
      ListBytes("mp4", Be32(16) + "ftyp" + "mp42" + Be32(1) + Be32(4) + "free"),
      "Invalid box size"));
}

// tiff.rul visits each IFD at its offset: IFD1 before IFD0, then the Exif
// IFD that IFD0 points to; a text and a rational outside their entries.
TEST(GalleryRules, TiffDirectoriesWhereverTheyLie) {
  // The text at 8, IFD1 at 16, IFD0 at 34, the Exif IFD at 64, its
  // rational at 82.
  std::string tiff = std::string("II*\0", 4) + Le32(34) + std::string("Camera\0\0", 8) +
                     Le16(1) + IfdEntry(274, 3, 1, Le16(6) + Le16(0)) + Le32(0) +
                     Le16(2) + IfdEntry(272, 2, 7, Le32(8)) + IfdEntry(34665, 4, 1, Le32(64)) +
                     Le32(16) + Le16(1) + IfdEntry(33434, 5, 1, Le32(82)) + Le32(0) +
                     Le32(1) + Le32(125);
  std::string expected =
      "IFD(0).KIND\t0\nIFD(0).ENTRY(0).TEXT\t\"Camera\"\nIFD(0).NEXT\t16\n"
      "IFD(1).KIND\t1\nIFD(1).ENTRY.SHORTS\t6\nIFD(1).NEXT\t0\n"
      "IFD(2).KIND\t100\nIFD(2).ENTRY.TAG\t33434\n"
      "IFD(2).ENTRY.RATIONAL.NUMERATOR\t1\nIFD(2).ENTRY.RATIONAL.DENOMINATOR\t125\n";
  EXPECT_TRUE(Listed(ListBytes("tiff", tiff), expected));
}

// macho.rul on files that start CAFEBABE: a fat header of one architecture
// lists the Mach-O file it points to; a Java class file's version where
// the count of architectures stands is an error, and so is a load command
// shorter than its own code and size.
TEST(GalleryRules, MachoFatFilesJavaClassesAndShortCommands) {
  // A 32-bit thin file at offset 28: a header and an LC_UUID command.
  auto thin = [&](uint32_t cmdsize) {
    return Le32(0xFEEDFACE) + Le32(7) + Le32(3) + Le32(1) + Le32(1) + Le32(24) +
           Le32(0) + Le32(0x1B) + Le32(cmdsize) + std::string(16, '\x11');
  };
  std::string fat = Be32(0xCAFEBABE) + Be32(1) + Be32(7) + Be32(3) + Be32(28) +
                    Be32(52) + Be32(2);
  struct Case {
    const char* name;
    std::string bytes;
    int exit_code;
    const char* expected;  // PATH<TAB>VALUE lines, or the error's text
  } cases[] = {
      {"fat", fat + thin(24), 0,
       "FAT.NARCH\t1\nFAT.ARCH.OFFSET\t28\nIMAGE.MAGIC\t4277009102\n"
       "IMAGE.HEADER.CPUTYPE\t7\nIMAGE.COMMAND.CMD\t27\nIMAGE.COMMAND.UUID\t64\n"},
      {"Java class", Be32(0xCAFEBABE) + Be32(0x34) + std::string(32, '\0'), 3,
       "Not a Mach-O file: CAFEBABE and a Java class file's version"},
      {"command size 4", thin(4).substr(0, 36), 3, "Mach-O load command size below 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = ListBytes("macho", c.bytes);
    if (c.exit_code == 0)
      EXPECT_TRUE(Listed(r, c.expected));
    else
      EXPECT_TRUE(EndedWith(r, c.expected));
  }
}

// A file cut inside a counted dump says how far it got; an ELF file cut
// before its section headers says that they lie beyond its end.
TEST(GalleryRules, CutFilesSayWhereTheyEnd) {
  struct Case {
    const char* rules;
    const char* file;
    size_t length;
    int exit_code;
    const char* err_line;
  } cases[] = {
      {"wav", "samples/wav/python3-scipy/test-8000Hz-le-2ch-1byteu.wav", 1000,
       0, "Note: the file ends after 956 of 1600 instances of DATA"},
      {"zip", "samples/zip/libatinject-jsr330-api-java/atinject-jsr330-api-1.0.jar",
       2000, 0, "Note: the file ends after 51 of 221 instances of DATA"},
      {"elf", "samples/elf/libc6-armhf-cross/libutil.so.1", 3000, 3,
       "ERROR(offset 0x34): AT beyond the end of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rules) + " on " + c.file);
    RunResult r = ListBytes(c.rules, ReadFile(FixturePath(c.file)).substr(0, c.length));
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.err.find(std::string(c.err_line) + "\n"), std::string::npos)
        << r.err;
  }
}

// Every rule file on every other format's files, on an empty file, on cut
// copies of its own and on copies whose header bytes are all 0xFF (the
// largest sizes and counts): a listing that ends with exit code 0, or an
// error message with exit code 3; never a hang, a crash or a silent
// failure.
TEST(GalleryRules, ForeignEmptyAndCutFilesEndCleanly) {
  std::string dir = MakeTempDir();
  std::vector<std::pair<std::string, std::string>> runs;  // rules, file
  WriteFile(dir + "/empty", "");
  for (const char* rules : kRuleFiles) runs.push_back({rules, dir + "/empty"});
  int cut = 0;
  for (const auto& s : kSamples) {
    std::string bytes = ReadFile(FixturePath(s.file));
    for (const char* rules : kRuleFiles)
      if (std::string(rules).rfind(s.format, 0) != 0)
        runs.push_back({rules, FixturePath(s.file)});
    for (size_t length : {size_t{1}, size_t{9}, size_t{21}, bytes.size() / 2,
                          bytes.size() - 1}) {
      if (length == 0 || length >= bytes.size()) continue;
      std::string path = dir + "/cut" + std::to_string(cut++);
      WriteFile(path, bytes.substr(0, length));
      runs.push_back({s.rules, path});
    }
    std::string damaged = bytes;
    for (size_t i = 4; i < damaged.size() && i < 64; ++i) damaged[i] = '\xFF';
    std::string path = dir + "/damaged" + std::to_string(cut++);
    WriteFile(path, damaged);
    runs.push_back({s.rules, path});
  }
  for (const auto& [rules, path] : runs) {
    SCOPED_TRACE(rules + ".rul on " + path);
    RunResult r = List(rules, path);
    ASSERT_FALSE(r.timed_out);
    if (r.exit_code == 3) {
      EXPECT_NE(r.err.find("ERROR(offset 0x"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    }
  }
  RemoveTree(dir);
}

}  // namespace
}  // namespace vexlor::test
