#!/usr/bin/env python3
"""Generates the text tables of the Paradox engine from Python's own codecs and
Unicode database, so that the build needs no Python:

  platform/paradox/CodePageTables.cpp   byte <-> character of each code page
  platform/paradox/SortOrderTables.cpp  collation elements of our dictionary orders
  platform/paradox/CaseFoldTables.cpp   Unicode simple case folding

Run from the repository root after changing this script:  python3 tools/gen_codepages.py
The output depends on the Unicode version of the Python that runs it; it is
written into the files. docs/sort-orders.md explains the dictionary orders.
"""
import argparse
import os
import sys
import unicodedata

CODE_PAGES = [437, 737, 775, 850, 852, 855, 860, 861, 863, 865, 866, 869,
              1250, 1251, 1252, 1254]

# ---------------------------------------------------------------------------
# Code pages


def decode_table(cp):
    """256 characters and the set of bytes the code page leaves undefined.

    An undefined byte becomes the C1 control of the same value, as Windows does;
    that keeps decoding one-to-one, so nothing is lost on a round trip."""
    chars, undefined = [], set()
    for b in range(256):
        try:
            c = bytes([b]).decode('cp%d' % cp)
        except UnicodeDecodeError:
            if not 0x80 <= b <= 0x9F:
                sys.exit('cp%d: undefined byte 0x%02X outside the C1 range' % (cp, b))
            c = chr(b)
            undefined.add(b)
        if len(c) != 1:
            sys.exit('cp%d: byte 0x%02X decodes to %d characters' % (cp, b, len(c)))
        chars.append(ord(c))
    if len(set(chars)) != 256:
        sys.exit('cp%d: two bytes decode to one character' % cp)
    return chars, undefined


def latin1_table():
    return list(range(256)), set()


def emit_code_pages(out):
    pages = [(0, latin1_table())] + [(cp, decode_table(cp)) for cp in CODE_PAGES]
    lines = [HEADER, '#include "platform/paradox/TextTables.h"', '',
             'namespace px::tables {', '',
             '// Number 0 is the Latin-1 fallback for code pages we do not know.',
             'const CodePageData kCodePages[] = {']
    for number, (chars, undefined) in pages:
        lines.append('    {%d,' % number)
        lines.append('     {' + wrap(['0x%04X' % c for c in chars], 6) + '},')
        reverse = sorted((c, b) for b, c in enumerate(chars))
        lines.append('     {' + wrap(['{0x%04X, 0x%02X}' % p for p in reverse], 6) + '},')
        bits = [0] * 32
        for b in undefined:
            bits[b >> 3] |= 1 << (b & 7)
        lines.append('     {' + wrap(['0x%02X' % v for v in bits], 6) + '}},')
    lines += ['};', 'const size_t kCodePageCount = sizeof(kCodePages) / sizeof(kCodePages[0]);',
              '', '}  // namespace px::tables', '']
    write(out, 'CodePageTables.cpp', lines)


# ---------------------------------------------------------------------------
# Dictionary orders
#
# Every character gets one or two collation elements (primary, secondary,
# tertiary). Values compare primaries first, then secondaries, then
# tertiaries, then plain bytes; see docs/sort-orders.md.

# Primary groups, in this order.
GROUP_CONTROL, GROUP_SYMBOL, GROUP_DIGIT, GROUP_LETTER = range(4)

# Letters without a canonical decomposition that belong with a base letter,
# each with a pseudo mark that orders it after the accented forms.
STROKE, DOTLESS, ETH, HOOK = 'stroke', 'dotless', 'eth', 'hook'
FOLDED_LETTERS = {
    'ø': ('o', STROKE), 'ł': ('l', STROKE), 'đ': ('d', STROKE), 'ħ': ('h', STROKE),
    'ŧ': ('t', STROKE), 'ð': ('d', ETH), 'ı': ('i', DOTLESS), 'ƒ': ('f', HOOK),
}
# Letters that sort as two letters at the primary level.
EXPANSIONS = {'ß': 'ss', 'æ': 'ae', 'œ': 'oe'}
LIGATURE = 'ligature'
COMPAT = 'compat'  # superscripts, ordinal indicators, no-break space ...

# Each order: (name, code page, letters after z, letters moved onto one of
# those as a variant). Several drivers share an order; see SortOrder.cpp.
ORDERS = [
    ('intl', 437, [], {}),
    ('intl', 850, [], {}),
    ('intl', 1252, [], {}),
    ('nordan', 865, ['æ', 'ø', 'å'], {'ä': ('æ', '\u0308'), 'ö': ('ø', '\u0308')}),
    ('swedfin', 437, ['å', 'ä', 'ö'], {'æ': ('ä', LIGATURE), 'ø': ('ö', STROKE)}),
]

# The real combining marks in a fixed order, the pseudo marks after them.
MARK_ORDER = ['\u0300', '\u0301', '\u0302', '\u0303', '\u0304', '\u0306', '\u0307', '\u0308',
              '\u030A', '\u030B', '\u030C', '\u0327', '\u0328',
              STROKE, DOTLESS, ETH, HOOK, LIGATURE, COMPAT]


def is_mark(c):
    return unicodedata.category(c) in ('Mn', 'Mc', 'Me')


def mark_key(m):
    if m in MARK_ORDER:
        return (0, MARK_ORDER.index(m))
    return (1, ord(m) if len(m) == 1 else 0)


def analyse(c, tailoring):
    """(list of base characters, marks, upper) of one character.

    The base characters are lower case; the marks are what tells the
    character from its bases at the secondary level."""
    upper = unicodedata.category(c) in ('Lu', 'Lt')
    low = c.lower() if len(c.lower()) == 1 else c
    bases, marks = decompose(low, tailoring)
    return bases, marks, upper


def decompose(low, tailoring):
    after_z, moved = tailoring
    if low in after_z:
        return [low], []
    if low in moved:
        base, mark = moved[low]
        return [base], [mark]
    if low in EXPANSIONS:
        return list(EXPANSIONS[low]), [LIGATURE]
    if low in FOLDED_LETTERS:
        base, mark = FOLDED_LETTERS[low]
        return [base], [mark]
    for form, extra in (('NFD', []), ('NFKD', [COMPAT])):
        d = unicodedata.normalize(form, low)
        if d == low:
            continue
        bases = [x for x in d if not is_mark(x)]
        marks = [x for x in d if is_mark(x)]
        if len(bases) != 1:
            continue
        base = bases[0].lower() if len(bases[0].lower()) == 1 else bases[0]
        # A spacing accent (NFKD: space + mark) stays a symbol of its own.
        if marks and group_of(base) not in (GROUP_LETTER, GROUP_DIGIT):
            continue
        inner_bases, inner_marks = decompose(base, tailoring)
        return inner_bases, inner_marks + marks + extra
    return [low], []


def group_of(base):
    cat = unicodedata.category(base)
    if cat in ('Lu', 'Ll', 'Lt', 'Lo'):  # not Lm: modifier letters are accents
        return GROUP_LETTER
    if cat == 'Nd':
        return GROUP_DIGIT
    if cat == 'Cc':
        return GROUP_CONTROL
    return GROUP_SYMBOL


def letter_rank(base, after_z):
    """Latin a..z, the letters the order puts after z, other Latin letters,
    Greek, Cyrillic, the rest; each by code point within its script."""
    if 'a' <= base <= 'z':
        return (0, ord(base))
    if base in after_z:
        return (1, after_z.index(base))
    name = unicodedata.name(base, '')
    for i, script in enumerate(('LATIN', 'GREEK', 'CYRILLIC')):
        if name.startswith(script):
            return (2 + i, ord(base))
    return (5, ord(base))


def primary_key(base, after_z):
    g = group_of(base)
    if g == GROUP_DIGIT:
        return (g, unicodedata.digit(base), 0)
    if g == GROUP_LETTER:
        return (g,) + letter_rank(base, after_z)
    return (g, ord(base), 0)


def build_orders():
    analysed = []
    for name, cp, after_z, moved in ORDERS:
        chars, _ = decode_table(cp)
        rows = [analyse(chr(c), (after_z, moved)) for c in chars]
        analysed.append((name, cp, after_z, rows))
    # Weights are numbered over all orders together, so an order means the
    # same thing in every code page it is generated for.
    primaries = sorted({primary_key(b, after_z) for _, _, after_z, rows in analysed
                        for bases, _, _ in rows for b in bases})
    secondaries = sorted({tuple(mark_key(m) for m in marks) for *_, rows in analysed
                          for _, marks, _ in rows})
    if len(primaries) >= 0xFFFF or len(secondaries) > 0xFF:
        sys.exit('too many weights')
    p_weight = {k: i + 1 for i, k in enumerate(primaries)}  # 0 = "no element"
    s_weight = {k: i for i, k in enumerate(secondaries)}
    tables = []
    for name, cp, after_z, rows in analysed:
        entries = []
        for byte, (bases, marks, upper) in enumerate(rows):
            s = s_weight[tuple(mark_key(m) for m in marks)]
            t = 1 if upper else 0
            elems = [(p_weight[primary_key(b, after_z)], s, t) for b in bases]
            if byte == 0:
                elems = [(0, 0, 0)]  # NUL ends a value and is never weighed
            assert 1 <= len(elems) <= 2, (name, cp, byte)
            if len(elems) == 1:
                elems.append((0, 0, 0))
            entries.append(elems)
        check_unambiguous(name, cp, entries)
        tables.append((name, cp, entries))
    return tables


def check_unambiguous(name, cp, entries):
    """Different values must differ in their elements, so that the final byte
    comparison only guards the total order and never decides it."""
    singles = {}
    for byte, elems in enumerate(entries[1:], 1):
        key = tuple(e for e in elems if e[0])
        if key in singles:
            sys.exit('%s/%d: bytes 0x%02X and 0x%02X weigh the same' % (name, cp, singles[key], byte))
        singles[key] = byte
    for byte, elems in enumerate(entries):
        if elems[1][0] and any((e,) in singles for e in elems):
            sys.exit('%s/%d: an element of byte 0x%02X is also a whole character' % (name, cp, byte))


def emit_orders(out):
    lines = [HEADER, '#include "platform/paradox/TextTables.h"', '',
             'namespace px::tables {', '',
             '// Each byte: up to two elements {primary, secondary, tertiary};',
             '// a second element with primary 0 is absent.',
             'const CollationData kCollations[] = {']
    for name, cp, entries in build_orders():
        lines.append('    {"%s", %d, {' % (name, cp))
        items = ['{{%d, %d, %d}, {%d, %d, %d}}' % (e[0] + e[1]) for e in entries]
        lines.append('     ' + wrap(items, 3, 5) + '}},')
    lines += ['};',
              'const size_t kCollationCount = sizeof(kCollations) / sizeof(kCollations[0]);',
              '', '}  // namespace px::tables', '']
    write(out, 'SortOrderTables.cpp', lines)


# ---------------------------------------------------------------------------
# Case folding


def simple_fold(c):
    """Unicode simple case folding (CaseFolding.txt status C and S).

    Python exposes full folding only; where that gives several characters the
    simple folding, if any, is the single-character lower case form."""
    f = c.casefold()
    if len(f) == 1:
        return f
    low = c.lower()
    return low if len(low) == 1 else c


def emit_case_fold(out):
    pairs = [(cp, ord(simple_fold(chr(cp)))) for cp in range(0x110000)
             if not 0xD800 <= cp <= 0xDFFF and simple_fold(chr(cp)) != chr(cp)]
    lines = [HEADER, '#include "platform/paradox/TextTables.h"', '',
             'namespace px::tables {', '',
             'const CaseFoldPair kCaseFold[] = {',
             '    ' + wrap(['{0x%04X, 0x%04X}' % p for p in pairs], 5, 4),
             '};',
             'const size_t kCaseFoldCount = sizeof(kCaseFold) / sizeof(kCaseFold[0]);',
             '', '}  // namespace px::tables', '']
    write(out, 'CaseFoldTables.cpp', lines)


# ---------------------------------------------------------------------------

HEADER = ('// Generated by tools/gen_codepages.py (Python %s, Unicode %s). Do not edit.\n'
          '// clang-format off'
          % (sys.version.split()[0], unicodedata.unidata_version))


def wrap(items, per_line, indent=6):
    rows = [', '.join(items[i:i + per_line]) for i in range(0, len(items), per_line)]
    return (',\n' + ' ' * indent).join(rows)


def write(out, name, lines):
    path = os.path.join(out, name)
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write('\n'.join(lines))
    print('wrote', path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--out', default=os.path.normpath(os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', 'platform', 'paradox')))
    args = parser.parse_args()
    emit_code_pages(args.out)
    emit_orders(args.out)
    emit_case_fold(args.out)


if __name__ == '__main__':
    main()
