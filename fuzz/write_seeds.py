#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: small inputs that reach the
encoder's modes, limits and refusals, the text module's three forms and
its UTF-8 faults, and the CLI's layouts, files and failures. Run from anywhere; rewrites fuzz/corpus/ in place."""
import pathlib
import shutil

HERE = pathlib.Path(__file__).resolve().parent

# fuzz_encode header: level, version, entry and options, ECI value, length mode.
PLAIN, OPTIONS = 0x00, 0x01
NO_KANJI = 0x0C
ECI_NONE, ECI_UTF8, ECI_BYTE, ECI_BELOW, ECI_127, ECI_128, ECI_0, ECI_MIN = (c << 4 for c in range(8))
EXPLICIT, TERMINATED, MINUS_ONE, INT_MIN = range(4)
OUT_LEVEL_MINUS_ONE, OUT_LEVEL_4 = 4, 5
OUT_VERSION_MINUS_ONE, OUT_VERSION_41, OUT_VERSION_INT_MAX = 41, 42, 46


def encode(level, version, text, entry=PLAIN, eci_value=0, length=EXPLICIT):
    return bytes([level, version, entry, eci_value, length]) + text


def sjis(text):
    return text.encode("shift_jis")


digits = b"0123456789"
encode_seeds = {
    "digits_m": encode(1, 0, b"01234567"),
    "digits_41_l": encode(0, 0, (digits * 5)[:41]),
    "letters_q": encode(2, 0, b"HELLO WORLD $%*+-./:"),
    "lower_17_l": encode(0, 0, b"abcdefghijklmnopq"),
    "lower_18_v1_too_small": encode(0, 1, b"abcdefghijklmnopqr"),
    "mixed": encode(3, 0, b"ABC123abc%*0000000000XYZ"),
    "mixed_runs": encode(0, 0, b"1a" * 600),
    "kanji_pairs_h": encode(3, 0, sjis("日本語の文字")),
    "kanji_edges": encode(0, 0, bytes([0x81, 0x40, 0x9F, 0xFC, 0xE0, 0x40, 0xEB, 0xBF, 0x9F, 0xFD, 0xEB, 0xC0, 0x81, 0x3F])),
    "kanji_no_kanji": encode(1, 0, sjis("漢字"), OPTIONS | NO_KANJI),
    "lone_81_at_end": encode(0, 0, b"AB\x81"),
    "lone_81_terminated": encode(0, 0, b"12\x81", length=TERMINATED),
    "zero_bytes": encode(1, 0, b"A\x00B\x00\x00C"),
    "zero_byte_terminated": encode(1, 0, b"ABC\x00DEF", length=TERMINATED),
    "zero_only": encode(0, 0, b"\x00"),
    "empty": encode(0, 0, b""),
    "empty_terminated": encode(0, 0, b"", length=TERMINATED),
    "length_minus_one": encode(2, 0, b"length -1 reads to the end", length=MINUS_ONE),
    "length_int_min": encode(2, 0, b"LENGTH", length=INT_MIN),
    "digits_7089": encode(0, 0, (digits * 709)[:7089]),
    "digits_7089_terminated": encode(0, 0, (digits * 709)[:7089], length=TERMINATED),
    "digits_7090": encode(0, 0, (digits * 709)[:7090]),
    "digits_7089_eci": encode(0, 0, (digits * 709)[:7089], OPTIONS | ECI_UTF8),
    "alnum_4296": encode(0, 0, (b"ABCDEFGHIJ" * 430)[:4296]),
    "bytes_2953": encode(0, 0, (b"abcdefghij" * 296)[:2953]),
    "kanji_1817": encode(0, 0, sjis("漢") * 1817),
    "a_version_5": encode(0, 5, b"A"),
    "version_40_short": encode(3, 40, b"1"),
    "version_9": encode(1, 9, b"group edge 9"),
    "version_10": encode(1, 10, b"group edge 10"),
    "version_26": encode(2, 26, b"GROUP EDGE 26"),
    "version_27": encode(2, 27, b"GROUP EDGE 27"),
    "version_too_small_h": encode(3, 1, b"A" * 30),
    "version_10_too_small": encode(3, 10, b"x" * 400),
    "level_out_minus_one": encode(OUT_LEVEL_MINUS_ONE, 0, b"HELLO"),
    "level_out_4": encode(OUT_LEVEL_4, 0, b"HELLO"),
    "version_out_minus_one": encode(1, OUT_VERSION_MINUS_ONE, b"HELLO"),
    "version_out_41": encode(1, OUT_VERSION_41, b"HELLO"),
    "version_out_int_max": encode(1, OUT_VERSION_INT_MAX, b"HELLO"),
    "eci_utf8": encode(1, 0, "grüße 😀".encode(), OPTIONS | NO_KANJI | ECI_UTF8),
    "eci_127": encode(1, 0, b"eci 127", OPTIONS | ECI_127),
    "eci_0": encode(1, 0, b"ECI 0", OPTIONS | ECI_0),
    "eci_128_refused": encode(1, 0, b"eci 128", OPTIONS | ECI_128),
    "eci_200_refused": encode(1, 0, b"eci 200", OPTIONS | ECI_BYTE, 200),
    "eci_minus_two_refused": encode(1, 0, b"eci -2", OPTIONS | ECI_BELOW, 0),
    "eci_int_min_refused": encode(1, 0, b"eci min", OPTIONS | ECI_MIN),
    "binary": encode(2, 0, bytes(range(256))),
    # A class change at every character: the most segments a text can form.
    "segments_kanji_digit": encode(0, 0, b"\x81\x401" * 200),
    "segments_alnum_byte": encode(0, 0, b"Aa" * 300),
    "segments_digit_byte_v40": encode(0, 40, b"1a" * 300),
}

text_seeds = {
    "ascii": b"Hello, World! 0123456789",
    "ascii_line_break": b"first line\r\nsecond line\n",
    "empty": b"",
    "nul": b"A\x00B",
    "digits_7089": (digits * 709)[:7089],
    "digits_7090": (digits * 709)[:7090],
    "emoji": "QR 😀🎉 👍🏽".encode(),
    "japanese_kanji": "日本語の文字列".encode(),
    "japanese_long": ("漢字" * 700).encode(),
    "japanese_with_ascii": "東京 Tokyo".encode(),
    "half_width_katakana": "ｱｲｳ".encode(),
    "yen_overline": "¥‾".encode(),
    "wave_dash": "〜～".encode(),
    "disputed_pairs": "‖−¢£¬―".encode(),
    "byte_order_mark": "\ufeffBOM".encode(),
    "latin": "naïve café".encode(),
    "four_byte": "𝄞 𠀋".encode(),
    "invalid_continuation": b"ab\x80cd",
    "invalid_c0": b"x\xc0\xaf",
    "invalid_c1": b"\xc1\xbf",
    "invalid_f5": b"abc\xf5\x80\x80\x80",
    "invalid_ff": b"\xff",
    "invalid_truncated": b"euro \xe2\x82",
    "invalid_truncated_middle": b"\xe2\x82A",
    "invalid_overlong_e0": b"\xe0\x80\xaf",
    "invalid_overlong_f0": b"\xf0\x8f\xbf\xbf",
    "invalid_surrogate": b"\xed\xa0\x80",
    "invalid_beyond_unicode": b"\xf4\x90\x80\x80",
    "invalid_after_valid": "日本".encode() + b"\xe6\x97",
    "shift_jis_bytes": sjis("日本"),
    "lone_81": b"AB\x81",
    "runs_latin_digit": ("é1" * 200).encode(),
}



# fuzz_cli: a flag byte (1: the last word is standard input), then words
# separated by zero bytes.
def cli(*words, stdin=None):
    flag = b"\x01" if stdin is not None else b"\x00"
    parts = [w.encode() if isinstance(w, str) else w for w in words]
    if stdin is not None:
        parts.append(stdin)
    return flag + b"\x00".join(parts)


cli_seeds = {
    "text": cli("HELLO"),
    "stdin": cli(stdin=b"from standard input\n"),
    "every_type": cli("-t", "c-rows", "-l", "H", "--name", "door", "x"),
    "pages_invert": cli("-t", "c-pages", "--invert", "-s", "2", "-m", "1", "pages"),
    "xbm": cli("-txbm", "--level=q", "xbm"),
    "png_file": cli("-t", "png", "-o", "out.png", "image"),
    "svg": cli("--type", "svg", "-v", "5", "svg"),
    "utf8": cli("-t", "utf8", "preview"),
    "utf8_no_quiet_zone": cli("-t", "utf8", "-m", "0", "preview"),
    "raw_sjis": cli("--raw", stdin="漢字".encode("shift_jis")),
    "no_eci": cli("--no-eci", "caf\u00e9"),
    "read_file": cli("-r", "in.txt", "-t", "c"),
    "output_file": cli("--output", "a", "--", "-text-"),
    "too_long": cli(stdin=b"7" * 7090),
    "version_too_small": cli("-v", "1", "-l", "H", "hello world!"),
    "bad_utf8": cli(stdin=b"ab\xff"),
    "bad_option": cli("--bogus", "--n", "x"),
    "control_in_option": cli("--a\nb\x1b[31m", "x"),
    "help": cli("--help"),
    "version": cli("-V"),
    "frame_pages": cli("-t", "c-pages", "--frame", "128x64", "--invert", "frame"),
    "frame_placed_turned": cli("-t", "c-rows", "--frame", "96x64", "--at", "50,6", "--mirror-x", "--rotate", "90",
                               "turned"),
    "frame_corner": cli("-t", "utf8", "--frame", "40x30", "--align", "bottom-right", "--mirror-y", "corner"),
    "lvgl_bin_format": cli("-t", "lvgl-bin", "--format", "i4", "-o", "qr.bin", "image"),
    "lvgl8_format": cli("-t", "lvgl8", "--format", "argb8888", "--fg", "003366", "image"),
    "epaper_red": cli("-t", "epaper-bwr", "--frame", "296x128", "--fg", "B00000", "--red-bit", "0", "panel"),
    "gray_low_first": cli("-t", "gray4", "--pixel-order", "low", "--frame", "128x64", "oled"),
    "binary_argb": cli("-t", "argb8888", "--binary", "--rotate", "270", "-o", "fb.bin", "frame"),
    "split_c_rows": cli("--split", "3", "-t", "c-rows", "--verbose", "one text over three symbols, joined again"),
    "split_auto_png": cli("--split", "auto", "-v", "1", "-t", "png", "-o", "part.png", "a text for two symbols"),
    "verbose_negative": cli("--verbose", "--check", "-t", "png", "--invert", "-o", "out.png", "negative"),
    # A declaration, which --check refuses (it holds no picture), abbreviated.
    "declaration_unchecked": cli("--batch", "-", "--declarat", "-t", "xbm", stdin=b"one\ntwo\n"),
    # A negative is made, and a note on standard error says readers may refuse it.
    "negative_note": cli("-t", "png", "--invert", "-o", "out.png", "negative"),
    "batch_stdin": cli("--batch", "-", "-t", "c-rows", "-j", "2", stdin=b"one\ntwo\nthree"),
    "batch_empty_line": cli("--batch", "-", "--crlf", "--name", "tag", stdin=b"a\r\n\r\nb"),
    "batch_verbose": cli("--batch", "-", "--verbose", "-t", "xbm", stdin=b"one\ntwo\nthree\n"),
    # Previews without a quiet zone: --check fails the batch at its first line, as it should.
    "batch_utf8_no_quiet_zone": cli("--batch", "-", "-t", "utf8", "-m", "0", stdin=b"one\ntwo\r\n\n"),
    # Every line made and said (--verbose), then the output cannot be written:
    # this -o value is confined to missing/x in the scratch folder.
    "batch_verbose_unwritable": cli("--batch", "-", "--verbos", "-osZZZZZZZZZZZZZZZZQQQQQQQQQ'bm",
                                    stdin=b"one\ntwo\nthree\n"),
}

for name, seeds in (("fuzz_encode", encode_seeds), ("fuzz_text", text_seeds), ("fuzz_cli", cli_seeds)):
    folder = HERE / "corpus" / name
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for seed, data in seeds.items():
        (folder / seed).write_bytes(data)
