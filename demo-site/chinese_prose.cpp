/*
 * Generates Chinese text from fixed character sets. Each set is split once into one string per
 * character, and draw picks a given number of them with the SeededRandom. Titles, chapter names
 * and person names combine draws with fixed endings or marks. proseParagraph appends sentences,
 * each made of clauses, speech or a dashed aside, until the paragraph's character count reaches
 * the minimum.
 */
#include "demo-site/chinese_prose.h"

#include <array>

namespace nc::demo {
namespace {

constexpr std::string_view kCommonCharacters =
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面"
    "而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把"
    "性好应开它合还因由其些然前外天四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质"
    "气第向道命此变条只没结解问意建月公无系很情者最立代想已通并提直题程展五果料象员位入常文总次品式活设及"
    "管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任"
    "取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美"
    "再转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元"
    "况今集温传土许步群广石记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周"
    "委素技备半办青省列习响约支般史感劳便团往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院"
    "查江型眼王按格养易置派层片始却专状育厂京识适属圆包火住调满县局照参红细引听该铁价严龙飞剑仙魔神妖灵";
constexpr std::string_view kTitleCharacters =
    "天地玄黄宇宙洪荒日月星辰龙凤云风雷火山河剑刀仙魔神妖灵王帝尊道心梦城江湖海夜雪花影血战破苍穹九州长生"
    "诀传奇录记纪元万古凌霄逍遥无双独步狂龙霸武圣皇天下乾坤神域星河";
constexpr std::string_view kSurnames = "李王张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗萧叶秦苏楚韩";
constexpr std::string_view kGivenCharacters = "子明华强伟芳秀英杰涛俊峰磊玉兰婷云飞宇轩浩然晨阳辰逸凡尘羽";
// Repeated entries weight the pick: three of the eleven entries add no ending at all.
const std::vector<std::string> kTitleEndings = {"", "", "", "记", "传", "录", "诀", "纪元", "之王", "至尊", "神帝"};
const std::vector<std::string> kSpeechVerbs = {"说道", "笑道", "冷冷道", "低声道", "喝道", "问道"};
// Four of the seven entries are the plain full stop.
const std::vector<std::string> kSentenceEnds = {"。", "。", "。", "。", "！", "？", "……"};

enum class Vocabulary { common, title, surname, given };

const std::vector<std::string>& characters(Vocabulary vocabulary) {
  // Split once, on first use (thread-safe static initialisation).
  static const std::array<std::vector<std::string>, 4> sets = {
      utf8Characters(kCommonCharacters), utf8Characters(kTitleCharacters), utf8Characters(kSurnames),
      utf8Characters(kGivenCharacters)};
  // Indexed by the enum's value, so the order of `sets` must match the order of Vocabulary's
  // members.
  return sets[static_cast<std::size_t>(vocabulary)];
}

std::string draw(SeededRandom& random, Vocabulary vocabulary, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += random.pick(characters(vocabulary));
  return text;
}

// A clause of a few words: "我们不能再这样下去".
std::string clause(SeededRandom& random) {
  return draw(random, Vocabulary::common, random.between(4, 11));
}

// One sentence, ending with its stop mark.
std::string sentence(SeededRandom& random) {
  // Value 0 gives speech and 1 an aside; every other value of below(6) gives a plain sentence.
  switch (random.below(6)) {
    case 0:  // speech
      return personName(random) + random.pick(kSpeechVerbs) + "：“" + clause(random) + "，" + clause(random) +
             random.pick(kSentenceEnds) + "”";
    case 1:  // an aside set off by a dash
      return clause(random) + "——" + clause(random) + "。";
    default: {
      std::string text = clause(random);
      // Adds random.below(3) more clauses, each after a full-width comma.
      for (int more = random.below(3); more > 0; --more) text += "，" + clause(random);
      return text + random.pick(kSentenceEnds);
    }
  }
}

}  // namespace

std::vector<std::string> utf8Characters(std::string_view utf8) {
  std::vector<std::string> split;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length: 0xF0 and up means 4 bytes, 0xE0 and up 3, 0xC0 and
    // up 2, anything else 1. For example, a lead byte of 0xE4 gives 3. The input must be valid
    // UTF-8.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    split.emplace_back(utf8.substr(i, length));
    i += length;
  }
  return split;
}

int utf8Length(std::string_view utf8) {
  int count = 0;
  // Counts each byte that is not a continuation byte (10xxxxxx), that is, one per character. A
  // six-byte string of two three-byte characters gives 2.
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::string bookTitle(SeededRandom& random) {
  return draw(random, Vocabulary::title, random.between(2, 4)) + random.pick(kTitleEndings);
}

std::string chapterName(SeededRandom& random) {
  const std::string words = draw(random, Vocabulary::title, random.between(2, 5));
  // Values 0 to 3 add quotes or an end mark; the other values of below(8) return the words bare.
  switch (random.below(8)) {
    case 0:
      return "“" + words + "”" + draw(random, Vocabulary::common, 2);
    case 1:
      return words + "！";
    case 2:
      return words + "？";
    case 3:
      return words + "……";
    default:
      return words;
  }
}

std::string personName(SeededRandom& random) {
  return draw(random, Vocabulary::surname, 1) + draw(random, Vocabulary::given, random.between(1, 2));
}

std::string proseParagraph(SeededRandom& random, int minCharacters) {
  std::string paragraph = sentence(random);
  while (utf8Length(paragraph) < minCharacters) paragraph += sentence(random);
  return paragraph;
}

}  // namespace nc::demo
