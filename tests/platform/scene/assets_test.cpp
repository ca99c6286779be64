// The asset database: load on first use, cache by kind and name, names that cannot leave
// the content folder, located errors from broken files; clip lengths read from file headers.
#include "platform/scene/assets.h"
#include "tests/platform/scene/scene_test_types.h"

#include <gmock/gmock.h>

namespace hl::scene_test {
namespace {

using ::testing::HasSubstr;

// Writes small files into a temporary content folder, loads them by kind and name, and compares
// the resulting objects or error texts. Single tests cover caching and avatars, while two tables
// drive the rest: BadAsset rows go through the database and must be refused with a given message,
// and ClipFile rows go straight to LoadAudioClip and must give a length or a message. The audio
// bytes are put together by Le, Wav, OggPage and Ogg, so no binary files are needed. Tests write a
// file before the load that reads it, since a successful load is kept.
TEST_F(SceneTest, AssetsLoadOnceAndAreCachedUntilTheContentFolderChanges) {
  AssetDatabase& db = AssetDatabase::Get();
  Problems errors;
  auto click = db.Load<AudioClip>("click", errors);
  ASSERT_TRUE(click) << errors.Text();
  EXPECT_EQ(click->name, "click");
  EXPECT_EQ(click->length, 0.5f);

  test::WriteFile(content_ / "audio" / "click.json", R"({"length": 2})");
  // The file now says 2, but the clip loaded before must come back. Comparing the pointers shows
  // that it is the same object and not a second read.
  EXPECT_EQ(db.Load<AudioClip>("click", errors), click);

  // A slash in an asset name leads into a sub-folder: "ui/tap" is read from audio/ui/tap.json.
  test::WriteFile(content_ / "audio" / "ui" / "tap.json", R"({"length": 0.25})");
  auto tap = db.Load<AudioClip>("ui/tap", errors);
  ASSERT_TRUE(tap) << errors.Text();
  EXPECT_EQ(tap->length, 0.25f);

  auto other = dir_.path() / "other";
  test::WriteFile(other / "audio" / "click.json", R"({"length": 3})");
  // Changing the root must drop the cached clips, or the next load would still return the one of
  // 0.5 seconds instead of the 3 in this folder.
  SetContentRoot(other);
  auto reloaded = db.Load<AudioClip>("click", errors);
  ASSERT_TRUE(reloaded) << errors.Text();
  EXPECT_EQ(reloaded->length, 3.0f);

  auto memory = std::make_shared<AudioClip>();
  memory->length = 9;
  // Registers an object built in memory under a name that is already cached. It replaces the
  // entry, and later loads return this very object.
  db.Add<AudioClip>("click", memory);
  EXPECT_EQ(db.Load<AudioClip>("click", errors), memory);
  EXPECT_TRUE(errors.empty()) << errors.Text();
}

TEST_F(SceneTest, FailedLoadsAreNotCached) {
  Problems errors;
  test::WriteFile(content_ / "audio" / "late.json", R"({"length": "long"})");
  EXPECT_FALSE(AssetDatabase::Get().Load<AudioClip>("late", errors));
  // If the failure had been remembered, the corrected file would still be refused.
  test::WriteFile(content_ / "audio" / "late.json", R"({"length": 1})");
  errors.clear();
  EXPECT_TRUE(AssetDatabase::Get().Load<AudioClip>("late", errors)) << errors.Text();
}

// One load that must be refused. The message is a part of the expected error text, so a row can
// leave out what varies, such as the temporary path.
struct BadAsset {
  const char* name;
  const char* kind;
  const char* asset;
  const char* file;  // written under the content folder when not empty
  const char* text;
  const char* message;
};

// GoogleTest uses this to print a parameter; without it a failing row would be shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const BadAsset& c) { return os << c.name; }

class BadAssetTest : public SceneTest, public ::testing::WithParamInterface<BadAsset> {};

TEST_P(BadAssetTest, IsRefusedWithAClearMessage) {
  const BadAsset& c = GetParam();
  if (*c.file) test::WriteFile(content_ / c.file, c.text);
  // Ambiguity takes two files with one name, and a row can describe just one, so the second is
  // written here beside twice.wav.
  if (std::string_view(c.name) == "AmbiguousName") test::WriteFile(content_ / "audio" / "twice.json", "{}");
  Problems errors;
  // The kind is passed as text, which lets a row ask for a kind that is not registered.
  EXPECT_FALSE(AssetDatabase::Get().Load(c.kind, c.asset, errors));
  EXPECT_THAT(errors.Text(), HasSubstr(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Assets, BadAssetTest,
    ::testing::Values(
        BadAsset{"ParentFolder", "AudioClip", "../click", "", "",
                 R"("../click" is not a valid AudioClip name)"},
        BadAsset{"AbsolutePath", "AudioClip", "/etc/passwd", "", "", "is not a valid AudioClip name"},
        BadAsset{"EmptyPart", "AudioClip", "ui//tap", "", "", "is not a valid AudioClip name"},
        BadAsset{"Backslash", "AudioClip", "ui\\tap", "", "", "is not a valid AudioClip name"},
        BadAsset{"UnknownKind", "Sprite", "x", "", "", R"(unknown asset kind "Sprite")"},
        BadAsset{"UnknownName", "AudioClip", "missing", "", "",
                 "unknown AudioClip \"missing\": there is no audio/missing.wav, audio/missing.ogg or "
                 "audio/missing.json in "},
        BadAsset{"AmbiguousName", "AudioClip", "twice", "audio/twice.wav", "RIFF",
                 "AudioClip \"twice\" is ambiguous: several files have that name "
                 "(twice.wav, twice.json)"},
        // Past float range a length or a colour would become infinity (a sound that never ends).
        BadAsset{
            "LengthBeyondFloat", "AudioClip", "endless", "audio/endless.json", R"({"length": 1e39})",
            "audio/endless.json:1: /length: 1e+39 does not fit in a float (at most 3.40282e+38 either way)"},
        BadAsset{"LengthBeyondDouble", "AudioClip", "endless", "audio/endless.json", R"({"length": 1e400})",
                 "audio/endless.json:1: /length: the number 1e400 is too large to be read"},
        BadAsset{"ColourBeyondFloat", "Material", "glare", "materials/glare.json",
                 "{\"colors\": {\"_Glow\": [1, 1,\n 4e38]}}",
                 "materials/glare.json:2: /colors/_Glow/2: 4e+38 does not fit in a float"},
        BadAsset{"NegativeLength", "AudioClip", "broken", "audio/broken.json", R"({"length": -1})",
                 "audio/broken.json:1: /length: -1 is out of range (at least 0)"},
        BadAsset{
            "UnknownKey", "AudioClip", "typo", "audio/typo.json", "{\"length\": 1,\n \"lenght\": 1}",
            R"(audio/typo.json:2: /lenght: unknown key "lenght" in an audio clip (did you mean "length"?) (expected one of length))"},
        BadAsset{"DuplicateKeyInAsset", "AudioClip", "dup", "audio/dup.json",
                 "{\"length\": 1,\n \"length\": 2}", R"(audio/dup.json:2: /length: duplicate key "length")"},
        BadAsset{"NotAWave", "AudioClip", "noise", "audio/noise.wav", "RIFX....WAVE", "not a RIFF/WAVE file"},
        BadAsset{"BoneTwice", "Avatar", "dup", "avatars/dup.json", "{\"bones\": [\"Hips\",\n \"Hips\"]}",
                 R"(avatars/dup.json:2: /bones/1: duplicate bone name "Hips")"},
        BadAsset{"NoBones", "Avatar", "empty", "avatars/empty.json", R"({"bones": []})",
                 R"(avatars/empty.json:1: /bones: an avatar needs at least one bone)"},
        BadAsset{"AvatarSyntax", "Avatar", "cut", "avatars/cut.json", "{\"bones\": [\"Hips\",\n",
                 "avatars/cut.json:2: /bones/1: syntax error while parsing value - unexpected end of input"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- clip lengths from audio file headers ----------------------------------------------------

std::string Le(uint64_t v, int bytes) {  // at most 8 bytes
  // Lowest byte first, as RIFF and Ogg store numbers: 44100 is 0xAC44, so four bytes give 44 AC 00
  // 00. Beyond 8 bytes the shift would reach the width of the 64-bit value, which is undefined.
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  return s;
}

// Builds a 16-bit PCM file. The declared data size is separate from the bytes really written, so a
// header can disagree with its content, and the text in before is placed ahead of the format
// chunk.
std::string Wav(uint16_t channels, uint32_t rate, uint32_t dataBytes, uint32_t declared,
                const std::string& before = "") {
  // Bytes per frame at two bytes a sample. Stereo at 44100 gives 4, and so 176400 bytes a second.
  uint16_t align = static_cast<uint16_t>(channels * 2);
  std::string fmt = "fmt " + Le(16, 4) + Le(1, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * align, 4) +
                    Le(align, 2) + Le(16, 2);
  std::string body = "WAVE" + before + fmt + "data" + Le(declared, 4) + std::string(dataBytes, '\0');
  // The RIFF size counts what follows the size field, including the word WAVE.
  return "RIFF" + Le(body.size(), 4) + body;
}

// Builds a page holding one whole packet in a single segment. The packet must be shorter than 255
// bytes, because a segment length of 255 means that the packet continues. The checksum is left at
// zero.
std::string OggPage(uint8_t type, int64_t granule, uint32_t sequence, const std::string& packet) {
  return "OggS" + std::string(1, '\0') + static_cast<char>(type) + Le(static_cast<uint64_t>(granule), 8) +
         Le(7, 4) + Le(sequence, 4) + Le(0, 4) + std::string(1, '\1') + static_cast<char>(packet.size()) +
         packet;
}

// Three pages: the codec header marked as the start of the stream, one page at half the final
// position, and one marked as the end. A reader that stopped at the middle page would get half the
// length.
std::string Ogg(const std::string& idHeader, int64_t lastGranule) {
  return OggPage(2, 0, 0, idHeader) + OggPage(0, lastGranule / 2, 1, std::string(40, 'x')) +
         OggPage(4, lastGranule, 2, std::string(40, 'y'));
}

std::string VorbisId(uint32_t rate) {
  // The length 7 is given because the text starts with a control byte that belongs to the packet.
  return std::string("\x01vorbis", 7) + Le(0, 4) + std::string(1, '\2') + Le(rate, 4) +
         std::string(12, '\0') + "\xb8\x01";
}

std::string OpusId(uint16_t preSkip) {
  // The 44100 is just the input rate noted in the header. Opus positions count at 48000 a second
  // whatever it says, so a reader using this field would get a wrong length.
  return "OpusHead" + std::string(1, '\1') + std::string(1, '\2') + Le(preSkip, 2) + Le(44100, 4) + Le(0, 3);
}

// An empty message means that the file must load with the given length; otherwise the length is
// ignored.
struct ClipFile {
  const char* name;
  const char* file;
  std::string bytes;
  float length;         // seconds, when it loads
  const char* message;  // otherwise
};

std::ostream& operator<<(std::ostream& os, const ClipFile& c) { return os << c.name; }

class ClipFileTest : public SceneTest, public ::testing::WithParamInterface<ClipFile> {};

TEST_P(ClipFileTest, LengthComesFromTheHeader) {
  const ClipFile& c = GetParam();
  test::WriteFile(content_ / "audio" / c.file, c.bytes);
  Problems errors;
  auto clip = LoadAudioClip(content_ / "audio" / c.file, errors);
  if (*c.message) {
    EXPECT_FALSE(clip);
    EXPECT_THAT(errors.Text(), HasSubstr(c.message));
  } else {
    ASSERT_TRUE(clip) << errors.Text();
    EXPECT_NEAR(clip->length, c.length, 1e-6);
  }
}

// Wave lengths are data bytes over bytes per second: 16000 / (8000 * 2) = 1 and 88200 / (44100 *
// 4) = 0.5. The LIST chunk has 3 bytes plus one of padding, which must be skipped to find the next
// chunk. The streamed file declares the largest size but holds 8000 bytes, so the real size
// counts: 0.5. Vorbis gives 88200 / 44100 = 2, and Opus first takes off the pre-skip: (48312 -
// 312) / 48000 = 1.
INSTANTIATE_TEST_SUITE_P(
    Assets, ClipFileTest,
    ::testing::Values(
        ClipFile{"MonoWave", "a.wav", Wav(1, 8000, 16000, 16000), 1.0f, ""},
        ClipFile{"StereoWaveAfterAnOddChunk", "b.wav",
                 Wav(2, 44100, 88200, 88200, "LIST" + Le(3, 4) + std::string("abc\0", 4)), 0.5f, ""},
        ClipFile{"StreamedWaveSize", "c.wav", Wav(1, 8000, 8000, 0xFFFFFFFFu), 0.5f, ""},
        ClipFile{"WaveWithoutData", "d.wav", "RIFF" + Le(4, 4) + "WAVE", 0, R"(no "fmt " chunk)"},
        ClipFile{"Vorbis", "e.ogg", Ogg(VorbisId(44100), 88200), 2.0f, ""},
        ClipFile{"OpusCountsAt48kAfterPreSkip", "f.ogg", Ogg(OpusId(312), 48312), 1.0f, ""},
        ClipFile{"OtherOggCodec", "g.ogg", Ogg("Speex   " + std::string(20, '\0'), 100), 0,
                 "neither Vorbis nor Opus"},
        ClipFile{"NotOgg", "h.ogg", "OggX", 0, "not an Ogg file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneTest, AvatarListsItsBones) {
  test::WriteFile(content_ / "avatars" / "Kid.json", R"({"bones": ["Hips", "Spine", "Head"]})");
  Problems errors;
  auto kid = AssetDatabase::Get().Load<Avatar>("Kid", errors);
  ASSERT_TRUE(kid) << errors.Text();
  EXPECT_EQ(kid->name, "Kid");
  EXPECT_EQ(kid->bones, (std::vector<std::string>{"Hips", "Spine", "Head"}));
  // Indices follow the order in the file and start at 0; an unknown bone gives -1.
  EXPECT_EQ(kid->BoneIndex("Head"), 2);
  EXPECT_EQ(kid->BoneIndex("Tail"), -1);
}

}  // namespace
}  // namespace hl::scene_test
