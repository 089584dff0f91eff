/*
 * Turns the text of one expression into a postfix program for a stack machine. A recursive descent
 * parser has one method per precedence level; each parses its tighter operands first and emits its
 * operator after them, so the order of the operations replaces the parentheses. The parser
 * collects the program in its own buffer, while label lookups and rule flags go straight to the
 * shared compilation state. CompileExpression starts at the loosest level and appends the buffer
 * to the run's code once the whole text is taken. The routines for constants and quoted texts
 * share the scanners but need no parser.
 */
#include "compiler/expressions.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "compiler/error.h"
#include "compiler/labels.h"

namespace vexlor::compiler {
namespace {

// Deepest nesting of parentheses, brackets and unary operators the parser
// follows; beyond it the stack of kExprStack would not hold the program
// anyway.
constexpr int kMaxNesting = 64;

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }
bool IsLetter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
}
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool IsWordChar(char ch) { return IsLetter(ch) || IsDigit(ch); }

int HexDigit(char ch) {
  if (IsDigit(ch)) return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// An unsigned number at the start of `text`: decimal up to 2^64-1, or 0x
// and 1 to 16 hexadecimal digits. Returns the characters taken, 0 when
// none, -1 when the number is out of range or malformed.
int ScanNumber(std::string_view text, uint64_t* value) {
  size_t i = 0;
  uint64_t v = 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    i = 2;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
      if (i == 18) return -1;  // a 17th digit
      v = v * 16 + static_cast<uint64_t>(HexDigit(text[i]));
    }
    if (i == 2) return -1;
  } else {
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      unsigned d = static_cast<unsigned>(text[i] - '0');
      // Tests for overflow before multiplying: with v at 1844674407370955161 a last digit 5 still
      // fits and gives 2^64-1, while 6 is refused.
      if (v > (UINT64_MAX - d) / 10) return -1;
      v = v * 10 + d;
    }
  }
  // A number that runs into a letter is one malformed number, so "12ab" is never read as 12
  // followed by a label.
  if (i < text.size() && IsWordChar(text[i])) return -1;
  *value = v;
  return static_cast<int>(i);
}

// A quoted text at the start of `text`: the characters taken (0 when it
// is none) and its bytes.
size_t ScanQuoted(std::string_view text, std::string* bytes) {
  if (text.empty() || text[0] != '"') return 0;
  bytes->clear();
  for (size_t i = 1; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '"') return i + 1;
    // A backslash before any other character is kept as a byte of its own.
    if (ch == '\\' && i + 1 < text.size() &&
        (text[i + 1] == '"' || text[i + 1] == '\\'))
      ch = text[++i];
    *bytes += ch;
  }
  // There is no closing quote; `bytes` holds what was read up to the end, so callers must look at
  // the result first.
  return 0;
}

// The bytes of a code as one number, the first byte most significant.
uint64_t CodeValue(const std::string& bytes) {
  uint64_t v = 0;
  // "AB" gives 0x4142. The cast keeps a byte of 0x80 or more from being sign-extended over the
  // bytes before it. More than 8 bytes would push the first ones out, so callers check the length.
  for (char ch : bytes) v = v << 8 | static_cast<unsigned char>(ch);
  return v;
}

// The state of one parse, used for one text and then dropped. `text` is only a view and must
// outlive the parser. `depth` is the number of values the program emitted so far leaves on its
// stack; `nesting` counts the open levels of the parser's own recursion.
struct Parser {
  Parser(Compilation& comp, std::string_view t, Count l)
      : c(comp), text(t), line(l) {}
  Compilation& c;
  std::string_view text;
  Count line;
  size_t pos = 0;
  std::vector<ExprOp> code;
  int depth = 0;
  int nesting = 0;

  [[noreturn]] void Invalid() {
    Error(c, line, "Invalid expression: %.*s", static_cast<int>(text.size()),
          text.data());
  }
  [[noreturn]] void TooDeep() {
    Error(c, line, "Expression too deep: %.*s", static_cast<int>(text.size()),
          text.data());
  }

  void Emit(uint8_t op, uint16_t ref = 0, uint64_t value = 0) {
    int pops = kExprEffect[op].pops;
    // The value of EX_ITEM is a mask with one bit for each index on the stack, so it pops that
    // many more than its table entry says.
    if (op == EX_ITEM) pops += __builtin_popcountll(value);
    depth += kExprEffect[op].pushes - pops;
    if (depth > kExprStack) TooDeep();
    code.push_back({op, false, ref, value});
  }

  void SkipBlanks() {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
  }

  // Takes `token` when it comes next (after blanks).
  bool Take(std::string_view token) {
    // Blanks stay skipped even when the token does not match, so a caller that cares about them
    // must put `pos` back itself.
    SkipBlanks();
    if (text.substr(pos, token.size()) != token) return false;
    pos += token.size();
    return true;
  }

  // Takes `token` unless one of the longer operators that start with it
  // comes next.
  bool TakeOnly(std::string_view token,
                std::initializer_list<std::string_view> longer) {
    SkipBlanks();
    std::string_view rest = text.substr(pos);
    for (std::string_view l : longer) {
      if (rest.substr(0, l.size()) == l) return false;
    }
    return Take(token);
  }

  void Enter() {
    // Parentheses emit nothing, so `depth` would not notice a long run of "("; this count is what
    // bounds the recursion.
    if (++nesting > kMaxNesting) TooDeep();
  }
  void Leave() { --nesting; }

  // a || b: [a] OR->t [b] BOOL t:   (and the same with AND)
  template <typename Next>
  void ShortCircuit(uint8_t op, std::string_view token, Next next) {
    (this->*next)();
    while (Take(token)) {
      // The jump is remembered by index, since `code` may move as it grows, and its target is
      // filled in once the right side is known. For a || b || c the program is a, OR->4, b, BOOL,
      // OR->7, c, BOOL: the first jump lands on the second OR, which then decides again.
      size_t jump = code.size();
      Emit(op);
      (this->*next)();
      Emit(EX_BOOL);
      code[jump].ref = static_cast<uint16_t>(code.size());
    }
  }

  void Or() { ShortCircuit(EX_OR, "||", &Parser::And); }
  void And() { ShortCircuit(EX_AND, "&&", &Parser::BitOr); }

  void BitOr() {
    BitXor();
    // Leaves "||" for Or, which gets its turn only after this level returns.
    while (TakeOnly("|", {"||"})) {
      BitXor();
      Emit(EX_BOR);
    }
  }
  void BitXor() {
    BitAnd();
    while (Take("^")) {
      BitAnd();
      Emit(EX_BXOR);
    }
  }
  void BitAnd() {
    Equality();
    while (TakeOnly("&", {"&&"})) {
      Equality();
      Emit(EX_BAND);
    }
  }
  void Equality() {
    Relation();
    while (true) {
      uint8_t op;
      if (Take("==") || Take("<=>")) {
        op = EX_EQ;
      } else if (Take("!=") || Take("<>")) {
        op = EX_NE;
      } else {
        return;
      }
      Relation();
      Emit(op);
    }
  }
  void Relation() {
    Shift();
    while (true) {
      uint8_t op;
      // This level sees the text before Equality does, so it must leave "<=>" and "<>" to it.
      if (TakeOnly("<=", {"<=>"})) {
        op = EX_LE;
      } else if (Take(">=")) {
        op = EX_GE;
      } else if (TakeOnly("<", {"<<", "<>", "<="})) {
        // "<=" is listed although it was tried above: what is left of it here is "<=>", which must
        // not be split after its first character.
        op = EX_LT;
      } else if (TakeOnly(">", {">>"})) {
        op = EX_GT;
      } else {
        return;
      }
      Shift();
      Emit(op);
    }
  }
  bool NextIs(char ch) const { return pos < text.size() && text[pos] == ch; }
  void Shift() {
    Sum();
    while (true) {
      uint8_t op;
      if (Take("<<")) {
        op = EX_SHL;
      } else if (Take(">>")) {
        op = EX_SHR;
      } else {
        return;
      }
      Sum();
      Emit(op);
    }
  }
  void Sum() {
    Term();
    // The loop groups from the left: 10 - 4 - 3 becomes 10, 4, SUB, 3, SUB and gives 3, not 9.
    while (true) {
      uint8_t op;
      if (Take("+")) {
        op = EX_ADD;
      } else if (Take("-")) {
        op = EX_SUB;
      } else {
        return;
      }
      Term();
      Emit(op);
    }
  }
  void Term() {
    Unary();
    while (true) {
      uint8_t op;
      if (Take("*")) {
        op = EX_MUL;
      } else if (Take("/")) {
        op = EX_DIV;
      } else if (Take("%")) {
        op = EX_MOD;
      } else {
        return;
      }
      Unary();
      Emit(op);
    }
  }
  void Unary() {
    uint8_t op;
    if (Take("-")) {
      op = EX_NEG;
    } else if (Take("~")) {
      op = EX_BNOT;
    } else if (TakeOnly("!", {"!="})) {
      op = EX_LNOT;
    } else {
      Operand();
      return;
    }
    // The operator is emitted after its operand, so -~a becomes a, BNOT, NEG. Numbers are scanned
    // without a sign, so -5 is the constant 5 and a NEG.
    Enter();
    Unary();
    Leave();
    Emit(op);
  }

  // The label at pos: letters, digits and underscores.
  std::string_view Word() {
    // Returns an empty word and leaves `pos` alone when no letter comes next; callers treat that
    // as an error.
    size_t start = pos;
    if (pos < text.size() && IsLetter(text[pos])) {
      while (pos < text.size() && IsWordChar(text[pos])) ++pos;
    }
    return text.substr(start, pos - start);
  }

  // The rule a plain path names, for COUNT and SIZEOF (a RECORD too).
  Count PathRule(std::string_view path) {
    Count rule = 0;
    // A negative reference is refused because Measure uses the result to index ExprFlag.
    if (!LookupLabel(c, path, &rule) || rule < 0) {
      Error(c, line, "Unknown label in expression: %.*s",
            static_cast<int>(path.size()), path.data());
    }
    return rule;
  }

  // COUNT(path) or SIZEOF(path), the word taken.
  void Measure(uint8_t op) {
    if (!Take("(")) Invalid();
    SkipBlanks();
    // The path is taken as plain text, without indexes: COUNT(a[1]) fails at the bracket, where
    // ")" is expected.
    size_t start = pos;
    while (pos < text.size() && (IsWordChar(text[pos]) || text[pos] == '.')) ++pos;
    std::string_view path = text.substr(start, pos - start);
    if (path.empty() || !Take(")")) Invalid();
    Count rule = PathRule(path);
    c.ExprFlag[rule] |= FLAG_MEASURE;
    Emit(op, static_cast<uint16_t>(rule));
  }

  // A label path whose first word has been read; indexed parts push their
  // index first, outermost first.
  void Path(std::string_view first) {
    std::string path(first);
    std::vector<bool> indexed;
    while (true) {
      bool index = false;
      // NextIs skips no blanks, so "[" and "." must follow the label directly.
      if (NextIs('[')) {
        ++pos;
        Enter();
        // The index is compiled on the spot, so its value is on the stack before the EX_ITEM that
        // pops it.
        Or();
        Leave();
        if (!Take("]")) Invalid();
        index = true;
      }
      indexed.push_back(index);
      if (!NextIs('.')) break;
      ++pos;
      std::string_view part = Word();
      if (part.empty()) Invalid();
      path += '.';
      path += part;
    }
    Count rule = 0;
    if (!LookupLabel(c, path, &rule)) {
      Error(c, line, "Unknown label in expression: %s", path.c_str());
    }
    if (TypeOf(c, rule) == TYPE_RECORD) {
      Error(c, line, "Expression cannot reference a RECORD: %s", path.c_str());
    }
    // Bit 0 stands for the last part of the path: a[i].b.c[j] sets bits 2 and 0, a mask of 5. An
    // index 64 or more parts from the end has no bit.
    uint64_t mask = 0;
    size_t levels = indexed.size();
    for (size_t j = 0; j < levels; ++j) {
      if (!indexed[j]) continue;
      if (levels - 1 - j >= 64) TooDeep();
      mask |= uint64_t{1} << (levels - 1 - j);
    }
    if (mask == 0) {
      Emit(EX_REF, static_cast<uint16_t>(rule));
      return;
    }
    c.ExprFlag[rule] |= FLAG_KEEP;
    Emit(EX_ITEM, static_cast<uint16_t>(rule), mask);
  }

  void Operand() {
    SkipBlanks();
    if (pos == text.size()) Invalid();
    char ch = text[pos];
    if (ch == '(') {
      ++pos;
      Enter();
      Or();
      Leave();
      if (!Take(")")) Invalid();
      return;
    }
    if (IsDigit(ch)) {
      uint64_t value = 0;
      int n = ScanNumber(text.substr(pos), &value);
      if (n <= 0) {
        size_t end = pos;
        while (end < text.size() && IsWordChar(text[end])) ++end;
        Error(c, line, "Invalid number in expression: %.*s",
              static_cast<int>(end - pos), text.data() + pos);
      }
      pos += static_cast<size_t>(n);
      Emit(EX_CONST, 0, value);
      return;
    }
    if (ch == '"') {
      std::string bytes;
      size_t n = ScanQuoted(text.substr(pos), &bytes);
      if (n == 0) Invalid();
      // Eight bytes are all that a 64-bit constant holds.
      if (bytes.empty() || bytes.size() > 8) {
        Error(c, line, "Invalid code: %.*s", static_cast<int>(n),
              text.data() + pos);
      }
      pos += n;
      Emit(EX_CONST, 0, CodeValue(bytes));
      return;
    }
    // The leading dot sets the built-in names apart, so a label spelled OFFSET can still be read
    // as a path.
    if (ch == '.') {
      ++pos;
      std::string_view word = Word();
      if (word == "OFFSET") {
        Emit(EX_REF, static_cast<uint16_t>(REF_OFFSET));
      } else if (word == "PEEK") {
        Emit(EX_REF, static_cast<uint16_t>(REF_PEEK));
      } else if (word == "INDEX") {
        Emit(EX_INDEX);
      } else if (word == "FILESIZE") {
        Emit(EX_FILESIZE);
      } else {
        Invalid();
      }
      return;
    }
    std::string_view word = Word();
    if (word.empty()) Invalid();
    size_t after = pos;
    if ((word == "COUNT" || word == "SIZEOF") && Take("(")) {
      // Gives the parenthesis back, as Measure takes it itself.
      pos = after;
      Measure(word == "COUNT" ? EX_COUNT : EX_SIZEOF);
      return;
    }
    // COUNT or SIZEOF without a parenthesis is an ordinary label. The failed Take may have skipped
    // blanks, and without this step "COUNT [1]" would pass where other labels refuse the blank.
    pos = after;
    Path(word);
  }
};

}  // namespace

int64_t CompileExpression(Compilation& c, std::string_view text, Count line) {
  Parser p(c, text, line);
  p.Or();
  p.SkipBlanks();
  // Text left over after a complete expression, as in "a b", is an error.
  if (p.pos != text.size()) p.Invalid();
  // Both limits are tested before either table grows, so a refused program adds no code.
  if (c.ExprFirst.size() >= static_cast<size_t>(kMaxExpressions) ||
      c.Code.size() + p.code.size() > static_cast<size_t>(kMaxExprCode)) {
    Error(c, line, "Too many expressions");
  }
  int64_t index = static_cast<int64_t>(c.ExprFirst.size());
  // Only the start is recorded here. Jump targets count from the program's own start, so the code
  // can be appended unchanged.
  c.ExprFirst.push_back(static_cast<uint32_t>(c.Code.size()));
  c.Code.insert(c.Code.end(), p.code.begin(), p.code.end());
  return index;
}

bool ParseConstant(std::string_view text, bool* bNegative, uint64_t* value,
                   bool* code) {
  *code = false;
  std::string bytes;
  if (!text.empty() && text[0] == '"') {
    // A missing closing quote and text after the quote both fail here, with `code` still false.
    if (ScanQuoted(text, &bytes) != text.size()) return false;
    *code = true;
    if (bytes.empty() || bytes.size() > 8) return false;
    *bNegative = false;
    *value = CodeValue(bytes);
    return true;
  }
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  uint64_t v = 0;
  if (text.empty() || !IsDigit(text[0])) return false;
  int n = ScanNumber(text, &v);
  if (n <= 0 || static_cast<size_t>(n) != text.size()) return false;
  // A minus goes with decimal numbers only: -0x10 is refused.
  if (negative && (text[0] == '0' && text.size() > 1 && (text[1] == 'x' || text[1] == 'X')))
    return false;
  // 2^63 itself is allowed, as -2^63 is the lowest signed value. The result is stored in two's
  // complement, so -1 becomes 2^64-1, and -0 does not count as negative.
  if (negative && v > (uint64_t{1} << 63)) return false;
  *bNegative = negative && v != 0;
  *value = negative ? 0 - v : v;
  return true;
}

bool Unquote(std::string_view text, std::string* bytes) {
  // The test for empty text is needed: ScanQuoted returns 0 for it, which would equal its size and
  // pass as quoted.
  return !text.empty() && ScanQuoted(text, bytes) == text.size();
}

}  // namespace vexlor::compiler
