// The walk's short ways: loops and block instances that the general path
// (walk.cpp) hands over where nothing but a count, a size or the end of a
// buffer can stop them, and that make the same sink steps and state
// changes as the general path would, in the same order, by the same small
// decisions (walk_steps.h). Exactly when each is taken:
//
//   FixedLoop      the instance loop of a rule visit whose count is a
//                  number (not a reference) and that has no WHILE: every
//                  field (FieldLoop, made for sizes 1, 2, 4 and 8 and for
//                  any other size), every block, and every member of a
//                  block of fixed instances. Each instance is the general
//                  DoField or DoBlock, unless one of the two below applies.
//   Skippable      in FixedLoop of a field, or of a block of fixed
//                  instances, from its second instance on while the offset
//                  lies before the start offset: the instances that end at
//                  or before the start offset and whose bytes are all
//                  buffered are passed over unread (Skip), as long as the
//                  instance after them still runs (below the count and the
//                  enclosing block's size).
//   DoFixedInstance
//                  in FixedLoop of a block of fixed instances (its members
//                  are fields of fixed counts, chained forward, without
//                  WHILE, and its size holds them: RulePlan::bFixedInstance)
//                  when the next instance InstanceFits: it starts past the
//                  start offset, ends within the range, and all its bytes
//                  are buffered. Its members' loops are FieldInstances.
//   DoFittedField  each instance of a member of 1, 2, 4 or 8 bytes in such
//                  an instance (other sizes take DoField).
//   TakeRun        in FixedLoop, from the second instance on, of a number
//                  field without omit marks (RulePlan::bValueRun), or of an
//                  unnamed block of fixed instances whose one member is
//                  such a field once (RulePlan::bRunBlock), when the output
//                  takes runs: the instances that lie past the start
//                  offset, within the range and the buffer, below the count
//                  and before the enclosing block's size (RunLength) are
//                  decided at once, their values loaded and put in the
//                  machine's order, and handed to the sink as one run
//                  (ListRun), which lists as many as meet no flush point.
//
//   HexRun         in the general instance loop (walk.cpp), after each
//                  instance of a HEX rule whose count and WHILE operands
//                  cannot change during the visit (RulePlan::bSteady), or
//                  that stops at a byte (RulePlan::iStopByte), when no
//                  coverage is tallied: the instances that meet no end
//                  (HexRunLength) go in one step, hidden bytes passed over
//                  unread or scanned for zero bytes, listed ones a line of
//                  16 at a time.
//
// Included by walk.cpp only, after walk_steps.h.
#ifndef VEXLOR_INTERPRETER_WALK_FAST_H_
#define VEXLOR_INTERPRETER_WALK_FAST_H_

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "interpreter/decode.h"
#include "interpreter/run.h"
#include "interpreter/walk_steps.h"

namespace vexlor {
namespace {

// DoField for an instance of `kSize` bytes (1, 2, 4 or 8) in a block
// instance that InstanceFits: its bytes are buffered, it lies past the start
// offset and within the range, and its count is a number. What every
// instance of the visit sets alike (FieldInstances has set it) is left as
// it is: the rule started, the label's numbering, and, without (OMIT0),
// whether the entry is shown; a value of 1 or 2 bytes, never a float,
// stays defined.
template <uint32_t kSize>
inline int16_t DoFittedField(RunState& run, Visit& v, uint32_t lInstance,
                             bool bOmit0) {
  using T = std::conditional_t<
      kSize == 1, uint8_t,
      std::conditional_t<kSize == 2, uint16_t,
                         std::conditional_t<kSize == 4, uint32_t, uint64_t>>>;
  Entry& e = v.e;
  Rule& rule = run.rules.raRule[e.wRule];
  bool bZero = TakeBufferedAs<T>(run, rule.uValue);
  if constexpr (kSize >= 4) run.rules.waDefined[e.wRule] = VALUE_DEFINED;
  e.lOffset = run.lOffset;
  e.lInstance = lInstance;
  // Past the start offset: only (OMIT0) and (OMIT) hide it.
  if (bOmit0) e.wShown = HiddenOrListed(v.plan.wFlags, bZero);
  if constexpr (kSize >= 4)
    if (e.wShown == SHOW_LISTED) NoteNotFinite(run, e, rule);
  SinkListField(run.sink, e);
  // Past the start offset and within the range: the end of the field
  // cannot end the listing.
  run.lOffset += kSize;
  SinkAfterField(run.sink, run.lOffset, true);
  return ListingWritten(run) ? STATUS_GO_ON : STATUS_END;
}

// How many instances, each of `lBytes` from the current offset on, can be
// passed over unread: they end at or before the start offset, so nothing of
// them is listed; their bytes are already buffered; and the instance after
// them still runs (it is below the count and the limit), so that the values
// and the listing's state it leaves are those the skipped ones would have
// left. Called only after the visit's first instance has run.
uint32_t Skippable(const RunState& run, uint32_t lBytes, uint32_t lInstance,
                   uint32_t lCount, uint32_t lLimit) {
  uint32_t lStart = run.params.lStart, lOffset = run.lOffset;
  if (lOffset >= lStart || lOffset >= lLimit) return 0;
  uint32_t k = (lStart - lOffset) / lBytes;
  uint32_t n = static_cast<uint32_t>(
      (run.binary.nLen - run.binary.nPos) / lBytes);
  if (k > n) k = n;
  if (k > lCount - 1 - lInstance) k = lCount - 1 - lInstance;
  n = (lLimit - lOffset - 1) / lBytes;
  return k < n ? k : n;
}

void Skip(RunState& run, uint32_t lInstances, uint32_t lBytes) {
  run.binary.nPos += size_t{lInstances} * lBytes;
  run.lOffset += lInstances * lBytes;
}

// Whether the next instance of a block of fixed instances can go the short
// way: it starts past the start offset and ends within the range, and all
// its bytes are buffered, so none of its fields meets the start offset, the
// end of the range, the end of the file or the block's size (which holds
// the instance).
inline bool InstanceFits(const RunState& run, const RulePlan& plan) {
  const Input& in = run.binary;
  return run.lOffset > run.params.lStart && run.lOffset <= run.params.lEnd &&
         plan.lInstanceBytes <= run.params.lEnd - run.lOffset &&
         in.nLen - in.nPos >= plan.lInstanceBytes;
}

// All instances of a member of a block instance that InstanceFits.
template <uint32_t kSize>
inline int16_t FieldInstances(RunState& run, Visit& v) {
  uint32_t lCount = v.plan.lCount;
  if constexpr (kSize != 0) {
    if (lCount == 0) return STATUS_GO_ON;
    Entry& e = v.e;
    run.wMatched = e.wRule;
    if constexpr (kSize < 4) run.rules.waDefined[e.wRule] = VALUE_DEFINED;
    e.bNumbered = lCount > 1;
    bool bOmit0 = v.plan.wFlags & FLAG_OMIT0;
    e.wShown = HiddenOrListed(v.plan.wFlags, false);
    for (uint32_t i = 0; i < lCount; ++i)
      if (DoFittedField<kSize>(run, v, i, bOmit0) != STATUS_GO_ON)
        return STATUS_END;
    return STATUS_GO_ON;
  }
  for (uint32_t i = 0; i < lCount; ++i) {
    run.wMatched = v.e.wRule;
    if (DoField(run, v, i, lCount) != STATUS_GO_ON) return STATUS_END;
  }
  return STATUS_GO_ON;
}

// FieldInstances made for the member's size.
inline int16_t MemberInstances(RunState& run, Visit& v) {
  switch (v.plan.lSize) {
    case 1: return FieldInstances<1>(run, v);
    case 2: return FieldInstances<2>(run, v);
    case 4: return FieldInstances<4>(run, v);
    case 8: return FieldInstances<8>(run, v);
  }
  return FieldInstances<0>(run, v);
}

// One instance of a block of fixed instances that InstanceFits: the same
// sink steps and state changes as DoBlock and its members' loops, in the
// same order, without the checks that cannot fail here. Such a block's
// members are fields of fixed counts, chained forward, with no WHILE.
int16_t DoFixedInstance(RunState& run, Visit& v, uint32_t lInstance,
                        uint32_t lCount) {
  Entry& e = v.e;
  if (!BeginBlockInstance(run, e, lInstance, lCount)) return STATUS_END;
  uint16_t wIndent = MemberIndent(v.plan, e);
  run.iSysError = 0;
  RuleTable& rules = run.rules;
  for (uint16_t m = static_cast<uint16_t>(e.wRule + 1); m < rules.wRuleCount;
       m = rules.raRule[m].wNext) {
    if (!BeginVisit<true>(run, m, true)) return STATUS_END;
    const RulePlan& plan = rules.aPlan[m];
    Entry& f = run.aEntry[m];
    f.wIndent = wIndent;
    Visit member{plan, f};
    if (MemberInstances(run, member) != STATUS_GO_ON) return STATUS_END;
    SinkEndRule(run.sink, m, VisitListed(run, m, plan));
  }
  SinkEndBlock(run.sink, e, run.lOffset);
  return STATUS_GO_ON;
}

// How many instances from the current one on, each one value of `lBytes`,
// a run may take: they start past the start offset and before `lLimit`,
// end within the range, are buffered and below the count.
inline uint32_t RunLength(const RunState& run, uint32_t lBytes,
                          uint32_t lInstance, uint32_t lCount,
                          uint32_t lLimit) {
  const RunParams& p = run.params;
  uint32_t o = run.lOffset;
  if (o <= p.lStart || o > p.lEnd || o >= lLimit) return 0;
  uint32_t k = lCount - lInstance;
  auto cap = [&k](uint64_t n) { if (n < k) k = static_cast<uint32_t>(n); };
  cap((p.lEnd - o) / lBytes);
  cap((lLimit - o - 1) / lBytes + 1);
  cap((run.binary.nLen - run.binary.nPos) / lBytes);
  cap(kRunValues);
  return k;
}

// A run of `k` values of `kSize` bytes of the field whose entry `e` has
// been filled in for the first of them: loaded and ordered into
// run.saRun, handed to the sink, and as many as it listed taken, with the
// value and state the last of them leaves. Returns how many.
template <uint32_t kSize>
uint32_t TakeRun(RunState& run, Entry& e, uint32_t k, bool bVisits) {
  using T = std::conditional_t<
      kSize == 1, uint8_t,
      std::conditional_t<kSize == 2, uint16_t,
                         std::conditional_t<kSize == 4, uint32_t, uint64_t>>>;
  Input& in = run.binary;
  const unsigned char* src = in.p + in.nPos;
  // Values in the machine's order are handed over where they are buffered;
  // others are ordered into run.saRun first.
  const unsigned char* values = src;
  if (kSize > 1 && run.rules.wFileOrder != run.params.wHostOrder) {
    for (uint32_t i = 0; i < k; ++i) {
      T x;
      memcpy(&x, src + i * kSize, kSize);
      if constexpr (kSize == 2) x = __builtin_bswap16(x);
      if constexpr (kSize == 4) x = __builtin_bswap32(x);
      if constexpr (kSize == 8) x = __builtin_bswap64(x);
      memcpy(run.saRun + i * kSize, &x, kSize);
    }
    values = run.saRun;
  }
  uint32_t n = SinkListRun(run.sink, ValueRun{e, values, k, kSize, bVisits, 0});
  if (n == 0) return 0;
  Rule& rule = run.rules.raRule[e.wRule];
  memcpy(rule.uValue, values + (n - 1) * kSize, kSize);
  run.rules.waDefined[e.wRule] = VALUE_DEFINED;
  NoteNotFinite(run, e, rule);
  in.nPos += size_t{n} * kSize;
  run.lOffset += n * kSize;
  run.wMatched = e.wRule;
  return n;
}

// TakeRun made for the field's size.
inline uint32_t TakeRunOf(RunState& run, Entry& e, uint32_t lSize, uint32_t k,
                          bool bVisits) {
  switch (lSize) {
    case 1: return TakeRun<1>(run, e, k, bVisits);
    case 2: return TakeRun<2>(run, e, k, bVisits);
    case 4: return TakeRun<4>(run, e, k, bVisits);
    case 8: return TakeRun<8>(run, e, k, bVisits);
  }
  return 0;
}

// A run of the field's instances from `lInstance` on (FixedLoop of a field
// with bValueRun); how many it took.
inline uint32_t FieldRun(RunState& run, Visit& v, uint32_t lInstance,
                         uint32_t lCount, uint32_t lLimit) {
  // A value that may have a name, or read in another order than the
  // listing's header names (JSON marks each such value), is listed the
  // ordinary way.
  if (v.e.bNames || run.rules.wFileOrder != run.rules.wStartOrder) return 0;
  uint32_t k = RunLength(run, v.plan.lSize, lInstance, lCount, lLimit);
  if (k < 2) return 0;
  Entry& e = v.e;
  e.lOffset = run.lOffset;
  e.lInstance = lInstance;
  e.wShown = SHOW_LISTED;
  e.bNumbered = lCount > 1;
  return TakeRunOf(run, e, v.plan.lSize, k, false);
}

// A run of the block's instances from `lInstance` on (FixedLoop of a block
// with bRunBlock), each a visit of its one member; how many it took. The
// blocks are unnamed, so their entries tell the sink nothing.
inline uint32_t BlockRun(RunState& run, Visit& v, uint32_t lInstance,
                         uint32_t lCount, uint32_t lLimit) {
  uint16_t m = static_cast<uint16_t>(v.e.wRule + 1);
  if (run.aEntry[m].bNames || run.rules.wFileOrder != run.rules.wStartOrder)
    return 0;
  uint32_t k = RunLength(run, v.plan.lInstanceBytes, lInstance, lCount, lLimit);
  if (k < 2) return 0;
  Entry& f = run.aEntry[m];
  f.wIndent = MemberIndent(v.plan, v.e);
  f.lOffset = run.lOffset;
  f.lInstance = 0;
  f.wShown = SHOW_LISTED;
  f.bNumbered = 0;
  return TakeRunOf(run, f, v.plan.lInstanceBytes, k, true);
}

// The most values a run of bit fields offers at once, and how many it
// offers first.
constexpr uint32_t kBitRunValues = 128;
constexpr uint32_t kBitProbe = 1;

// Eight bytes as one number, the first most significant (kMsbFirst) or
// least.
template <bool kMsbFirst>
inline uint64_t EightBytes(const unsigned char* p) {
  uint64_t w;
  memcpy(&w, p, 8);
  if constexpr (kMsbFirst == (std::endian::native == std::endian::little))
    w = __builtin_bswap64(w);
  return w;
}

// CutBits of one bit each, into values whose 8 bytes but the lowest are
// zero (RunState::saFlags): a whole byte's eight at a time, spread over the
// bytes of one number (the bit a byte stands for multiplied into it, set
// or not, and moved to its lowest bit), each byte of it stored as a value.
template <bool kMsbFirst>
inline void CutFlags(unsigned char* values, const unsigned char* bytes,
                     uint32_t at, uint32_t count) {
  constexpr uint64_t kMask =
      kMsbFirst ? 0x0102040810204080u : 0x8040201008040201u;
  constexpr uint64_t kCarry =
      kMsbFirst ? 0x7F7E7C7870604000u : 0x00406070787C7E7Fu;
  uint32_t j = 0;
  auto one = [&](uint32_t a, uint32_t k) {
    values[8 * k] = (bytes[a / 8] >> (kMsbFirst ? 7 - a % 8 : a % 8)) & 1;
  };
  for (; j < count && at % 8 != 0; ++at, ++j) one(at, j);
  for (; count - j >= 8; at += 8, j += 8) {
    uint64_t w = (((bytes[at / 8] * 0x0101010101010101u & kMask) + kCarry) >> 7) &
                 0x0101010101010101u;
    unsigned char* q = values + 8 * j;
    for (int i = 0; i < 8; ++i) q[8 * i] = static_cast<unsigned char>(w >> (8 * i));
  }
  for (; j < count; ++at, ++j) one(at, j);
}

// Values of `n` bits from bit `at` of `bytes` on (as BitRun holds them),
// `count` of them, into `values`, 8 bytes each.
inline void CutBits(unsigned char* values, const unsigned char* bytes,
                    uint32_t at, uint32_t n, uint32_t count, bool bMsb) {
  if (n == 1) {
    if (bMsb) {
      CutFlags<true>(values, bytes, at, count);
    } else {
      CutFlags<false>(values, bytes, at, count);
    }
    return;
  }
  if (n > 57) {
    for (uint32_t j = 0; j < count; ++j, at += n) {
      uint64_t x = TakeBits(bytes + at / 8, at % 8, n, bMsb);
      memcpy(values + 8 * j, &x, 8);
    }
  } else if (bMsb) {
    for (uint32_t j = 0; j < count; ++j, at += n) {
      uint64_t x = (EightBytes<true>(bytes + at / 8) << (at % 8)) >> (64 - n);
      memcpy(values + 8 * j, &x, 8);
    }
  } else {
    uint64_t mask = ~uint64_t{0} >> (64 - n);
    for (uint32_t j = 0; j < count; ++j, at += n) {
      uint64_t x = (EightBytes<false>(bytes + at / 8) >> (at % 8)) & mask;
      memcpy(values + 8 * j, &x, 8);
    }
  }
}

// A run of the block's instances from `lInstance` on (FixedLoop of a block
// with bBitRunBlock), each a visit of its one member, a BITS field; how
// many it took. They go as DoBlock and DoBits would take them: each
// starts before `lLimit`, past the start offset, each ends within the
// range, and the bytes they read are buffered. The first value takes the
// bits left of the last byte read for BITS, if any; the walk is left with
// the value, the offset and the bits left that the last of them leaves.
inline uint32_t BitRun(RunState& run, Visit& v, uint32_t lInstance,
                       uint32_t lCount, uint32_t lLimit) {
  const RunParams& p = run.params;
  uint32_t o = run.lOffset;
  if (o <= p.lStart || o > p.lEnd || o >= lLimit) return 0;
  uint16_t m = static_cast<uint16_t>(v.e.wRule + 1);
  Rule& rule = run.rules.raRule[m];
  uint32_t n = static_cast<uint32_t>(rule.lRecSize);
  Input& in = run.binary;
  // Bits are counted from lFrom, the byte of the first value's first bit.
  uint32_t bit = run.nBitsUsed != 0 && run.lBitsAt == o ? run.nBitsUsed : 0;
  uint32_t lHave = bit != 0;
  uint32_t lFrom = o - lHave;
  // Value j starts at bit bit + j * n and the offset before it is the
  // byte after the bits taken: all k must end by the range's end and the
  // buffer's, and the last must start before lLimit.
  uint64_t lBytes = in.nLen - in.nPos;
  if (lBytes > uint64_t{p.lEnd} - o) lBytes = uint64_t{p.lEnd} - o;
  uint64_t k = (8 * (lBytes + lHave) - bit) / n;
  uint64_t lBefore = (8 * (uint64_t{lLimit} - 1 - lFrom) - bit) / n + 1;
  if (k > lBefore) k = lBefore;
  if (k > lCount - lInstance) k = lCount - lInstance;
  // Fewer than a run of bytes: values cut out of their bits cost more than
  // bytes copied, and a sink that lists fewer than offered (its buffer
  // nearly full) wastes the rest.
  if (k > kBitRunValues) k = kBitRunValues;
  if (k < 2) return 0;
  // The bytes from lFrom, the one whose bits are left first, and eight
  // zero bytes after them: a value of up to 57 bits is cut out of the
  // eight bytes from its first one.
  unsigned char bytes[kBitRunValues * 8 + 1 + 8];
  uint32_t nBytes = static_cast<uint32_t>((bit + k * n + 7) / 8);
  bytes[0] = run.bBitByte;
  memcpy(bytes + lHave, in.p + in.nPos, nBytes - lHave);
  memset(bytes + nBytes, 0, 8);
  Entry& f = run.aEntry[m];
  f.wIndent = MemberIndent(v.plan, v.e);
  f.lInstance = 0;
  f.wShown = SHOW_LISTED;
  f.bNumbered = 0;
  f.sName = nullptr;
  // A few values first: a sink whose buffer is nearly full lists none, and
  // the rest are cut out only when it listed all of those.
  bool bMsb = run.rules.wFileOrder == ORDER_MSB;
  unsigned char* values = n == 1 ? run.saFlags : run.saRun;
  uint32_t c = 0;
  for (uint32_t from = 0, to = k < kBitProbe ? static_cast<uint32_t>(k) : kBitProbe;
       from < to; from = to, to = static_cast<uint32_t>(k)) {
    CutBits(values, bytes, bit + from * n, n, to - from, bMsb);
    uint32_t at = bit + from * n;
    f.lOffset = lFrom + at / 8;
    f.bBit = static_cast<uint8_t>(at % 8);
    f.lSize = BitBytes(at % 8, n);
    uint32_t taken = SinkListRun(
        run.sink, ValueRun{f, values, to - from, 8, true,
                           static_cast<uint8_t>(n)});
    c += taken;
    if (taken < to - from) break;
  }
  if (c == 0) return 0;
  // What the last value taken leaves: its entry, value and bits.
  uint32_t last = bit + (c - 1) * n, end = bit + c * n;
  uint32_t lAfter = lFrom + (end + 7) / 8;
  uint64_t x = TakeBits(bytes + last / 8, last % 8, n, bMsb);
  memcpy(rule.uValue, &x, 8);
  run.rules.waDefined[m] = VALUE_DEFINED;
  run.wMatched = m;
  run.nBitsUsed = static_cast<uint8_t>(end % 8);
  run.bBitByte = bytes[(end - 1) / 8];
  run.lBitsAt = lAfter;
  f.lOffset = lFrom + last / 8;
  f.bBit = static_cast<uint8_t>(last % 8);
  f.lSize = BitBytes(last % 8, n);
  in.nPos += lAfter - o;
  run.lOffset = lAfter;
  return c;
}

// After a byte of a HEX rule: how many of the instances after
// `lInstance` (of `lCount`) may go in one step. None of them is the last of
// the count, the last before the block's end `lLimit` or the end of the
// file, or passes the end of the range; all lie on one side of the start
// offset; and all are buffered, unless `bSeek` and the file can move on by
// its position; none is the byte `iStopByte` (when it is 0 to 255). So the
// instance after them runs the ordinary way, and the step leaves the values
// as the instances one by one would.
uint32_t HexRunLength(const RunState& run, uint32_t lInstance, uint32_t lCount,
                      uint32_t lLimit, bool bSeek, int iStopByte) {
  const RunParams& p = run.params;
  uint32_t o = run.lOffset;
  if (uint64_t{lInstance} + 2 >= lCount) return 0;
  uint64_t m = lCount - 2 - lInstance;  // lInstance + 1 .. lCount - 2
  auto cap = [&m](uint64_t k) { if (k < m) m = k; };
  cap(lLimit > o ? lLimit - o - 1 : 0);
  cap(p.lEnd >= o ? uint64_t{p.lEnd} - o : 0);
  cap(0xFFFFFFFEu - o);
  if (o < p.lStart) cap(p.lStart - o);
  const Input& in = run.binary;
  uint64_t lBuffered = in.nLen - in.nPos;
  if (bSeek && iStopByte < 0 && in.fd >= 0 && p.lSize != kUnknownSize &&
      p.lSize > o + lBuffered)
    cap(p.lSize - o - 1);
  else
    cap(lBuffered > 0 ? lBuffered - 1 : 0);
  // A rule that stops at a byte: none of them is that byte.
  if (iStopByte >= 0 && m > 0) {
    const void* stop = memchr(in.p + in.nPos, iStopByte, m);
    if (stop) cap(static_cast<const unsigned char*>(stop) - (in.p + in.nPos));
  }
  return static_cast<uint32_t>(m);
}

// A hidden entry of a HEX rule for the sink: of the kind `wShown`, at the
// current offset, as the byte at that offset.
void HexHidden(RunState& run, Visit& v, uint32_t lInstance, uint32_t lCount,
               Shown wShown) {
  Entry& e = v.e;
  e.lOffset = run.lOffset;
  e.lInstance = lInstance;
  e.lSize = 1;
  e.wShown = wShown;
  e.bNumbered = lCount > 1;
  SinkListField(run.sink, e);
}

// A HEX line starts at the byte at `lOffset`, instance `lInstance` of
// `lCount` of the rule whose entry is `e`.
inline void StartHexLine(HexLine& h, const Entry& e, uint32_t lOffset,
                         uint32_t lInstance, uint32_t lCount) {
  h.first = e;
  h.first.lOffset = lOffset;
  h.first.lInstance = lInstance;
  h.first.bNumbered = lCount > 1;
  h.bAllZero = true;
}

// The step after a byte of a run: the sink's AfterField at `lAfter`, and a
// failed write ends the run there.
bool HexStepAfter(RunState& run, uint32_t lAfter) {
  run.lOffset = lAfter;
  SinkAfterField(run.sink, lAfter, lAfter > run.params.lStart);
  return run.sink.out.iError == 0 || FailOutput(run);
}

// The instances after `*lInstance` of a steady HEX rule, or of one that
// stops at a byte (RulePlan::iStopByte), that can go in one step
// (HexRunLength), with the same sink steps and the same state as one
// by one. A byte's sink steps that change nothing are left out: a hidden
// entry of the kind the last one had, and an AfterField that follows
// nothing but AfterFields. So a hidden run without (OMIT0) is passed over
// unread (by the file's position where it can move), one with (OMIT0) is
// scanned for its zero bytes, and listed bytes go to the sink a line at a
// time.
int16_t HexRun(RunState& run, Visit& v, uint32_t* lInstance, uint32_t lCount,
               uint32_t lLimit) {
  uint16_t wFlags = v.plan.wFlags;
  bool bOmit0 = wFlags & FLAG_OMIT0;
  bool bHidden = (wFlags & FLAG_OMIT) || run.lOffset < run.params.lStart;
  uint32_t m = HexRunLength(run, *lInstance, lCount, lLimit,
                            bHidden && !bOmit0, v.plan.iStopByte);
  if (m == 0) return STATUS_GO_ON;
  Rule& rule = run.rules.raRule[v.e.wRule];
  Input& in = run.binary;
  uint32_t i = *lInstance + 1, o = run.lOffset;
  *lInstance += m;
  if (bHidden && !bOmit0) {
    // Every byte is an entry of the kind the one before it had.
    size_t k = in.nLen - in.nPos;
    if (k >= m) {
      rule.uValue[0] = in.p[in.nPos + m - 1];
      in.nPos += m;
    } else if (InputSkip(in, m) != static_cast<long long>(m)) {
      run.iSysError = errno;
      run.lOffset = o;
      Fail(run, "Cannot read %s", run.params.sBinaryName);
      return STATUS_END;
    }
    run.lOffset = o + m;
    return STATUS_GO_ON;
  }
  HexLine& h = run.hex;
  const unsigned char* b = in.p + in.nPos;
  in.nPos += m;
  if (bHidden) {
    // Zero bytes gather into (hidden) lines, the others are hidden entries
    // of their own: only a change of kind reaches the sink.
    Shown wOther = (wFlags & FLAG_OMIT) ? SHOW_OMIT : SHOW_BEFORE_START;
    int last = -1;
    for (uint32_t j = 0; j < m; ++j) {
      unsigned char c = b[j];
      run.lOffset = o + j;
      if (c != 0) {
        if (last != wOther) {
          rule.uValue[0] = c;
          HexHidden(run, v, i + j, lCount, wOther);
          if (!HexStepAfter(run, o + j + 1)) return STATUS_END;
          last = wOther;
        }
        continue;
      }
      if (h.nBytes == 0) StartHexLine(h, v.e, o + j, i + j, lCount);
      h.saBytes[h.nBytes++] = 0;
      if (h.nBytes == kHexPerLine) {
        if (last != SHOW_ZERO) {
          ListHexLine(run);
          if (!HexStepAfter(run, o + j + 1)) return STATUS_END;
          last = SHOW_ZERO;
        } else {
          h.nBytes = 0;
        }
      }
    }
    rule.uValue[0] = b[m - 1];
    run.lOffset = o + m;
    return STATUS_GO_ON;
  }
  // Listed bytes: each line goes out whole, as its last byte is taken.
  for (uint32_t j = 0; j < m;) {
    if (h.nBytes == 0) StartHexLine(h, v.e, o + j, i + j, lCount);
    uint32_t c = kHexPerLine - static_cast<uint32_t>(h.nBytes);
    if (c > m - j) c = m - j;
    unsigned char any = 0;
    for (uint32_t x = 0; x < c; ++x) {
      h.saBytes[h.nBytes + x] = b[j + x];
      any |= b[j + x];
    }
    h.nBytes += static_cast<int>(c);
    h.bAllZero = h.bAllZero && bOmit0 && any == 0;
    j += c;
    if (h.nBytes == kHexPerLine) {
      rule.uValue[0] = b[j - 1];
      ListHexLine(run);
      if (!HexStepAfter(run, o + j)) return STATUS_END;
    }
  }
  rule.uValue[0] = b[m - 1];
  run.lOffset = o + m;
  return STATUS_GO_ON;
}

// The instance loop of a field or block whose count is a number and that
// has no WHILE criterion: nothing but the count, the enclosing block's size
// and the status can stop it. Instances wholly before the start offset are
// passed over where they cannot be told apart from listed-and-dropped ones.
template <bool kField, uint32_t kSize = 0>
int16_t FixedLoop(RunState& run, Visit& v, uint32_t lLimit) {
  uint32_t lCount = v.plan.lCount;
  uint32_t lBytes = kField ? v.plan.lSize : v.plan.lInstanceBytes;
  bool bSkips = (kField || v.plan.bFixedInstance) && run.sink.pCover == nullptr;
  bool bRuns = run.bValueRuns &&
               (kField ? kSize != 0 && v.plan.bValueRun
                       : v.plan.bRunBlock || v.plan.bBitRunBlock);
  for (uint32_t lInstance = 0; lInstance < lCount; ++lInstance) {
    if (run.lOffset >= lLimit) break;
    if (bSkips && lInstance > 0 && run.lOffset < run.params.lStart) {
      uint32_t k = Skippable(run, lBytes, lInstance, lCount, lLimit);
      Skip(run, k, lBytes);
      lInstance += k;
    }
    if (bRuns && lInstance > 0) {
      uint32_t n = kField ? FieldRun(run, v, lInstance, lCount, lLimit)
                   : v.plan.bBitRunBlock
                       ? BitRun(run, v, lInstance, lCount, lLimit)
                       : BlockRun(run, v, lInstance, lCount, lLimit);
      if (n > 0) {
        lInstance += n - 1;
        continue;
      }
    }
    if (kField) {
      run.wMatched = v.e.wRule;
      int16_t wStatus = DoField<kSize>(run, v, lInstance, lCount);
      if (wStatus != STATUS_GO_ON) [[unlikely]] {
        if (wStatus == STATUS_END)
          NoteCutShort(run, v.e.wRule, lInstance, lCount);
        return wStatus;
      }
    } else {
      int16_t wStatus =
          v.plan.bFixedInstance && InstanceFits(run, v.plan)
              ? DoFixedInstance(run, v, lInstance, lCount)
              : DoBlock(run, v, lInstance, lCount);
      if (wStatus == STATUS_END) {
        NoteCutShort(run, v.e.wRule, lInstance, lCount);
        return STATUS_END;
      }
      if (wStatus > 0) --wStatus;
      if (wStatus != STATUS_GO_ON) return wStatus;
    }
  }
  return STATUS_GO_ON;
}

// FixedLoop of a field of one instance, made for its size: that instance
// alone, as the loop's first one, without what only later ones need.
template <uint32_t kSize>
int16_t OneField(RunState& run, Visit& v, uint32_t lLimit) {
  if (run.lOffset >= lLimit) return STATUS_GO_ON;
  run.wMatched = v.e.wRule;
  int16_t wStatus = DoField<kSize>(run, v, 0, 1);
  if (wStatus == STATUS_END) [[unlikely]]
    NoteCutShort(run, v.e.wRule, 0, 1);
  return wStatus;
}

// A field's fixed loop, made for its size.
int16_t FieldLoop(RunState& run, Visit& v, uint32_t lLimit) {
  if (v.plan.lCount == 1) switch (v.plan.lSize) {
    case 1: return OneField<1>(run, v, lLimit);
    case 2: return OneField<2>(run, v, lLimit);
    case 4: return OneField<4>(run, v, lLimit);
    case 8: return OneField<8>(run, v, lLimit);
  }
  switch (v.plan.lSize) {
    case 1: return FixedLoop<true, 1>(run, v, lLimit);
    case 2: return FixedLoop<true, 2>(run, v, lLimit);
    case 4: return FixedLoop<true, 4>(run, v, lLimit);
    case 8: return FixedLoop<true, 8>(run, v, lLimit);
  }
  return FixedLoop<true>(run, v, lLimit);
}

}  // namespace
}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_WALK_FAST_H_
