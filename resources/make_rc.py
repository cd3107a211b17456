#!/usr/bin/env python3
"""Writes the resource scripts of the UI modules from one description.

The dialogs and their controls are described once (below); the texts come
from strings.tsv (identifier, English, Japanese). Output:
  KADUSENU.rc, KADURENU.rc  the English modules (one file per language)
  KADUSML.rc,  KADURML.rc   the multilingual modules: Japanese in the
                            identifier block of offset 1000
Run it after changing a dialog or a text; the scripts are committed.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
JPN_OFFSET = 1000

# Window styles used in the templates.
WS_CHILD, WS_VISIBLE, WS_TABSTOP, WS_GROUP = 0x40000000, 0x10000000, 0x00010000, 0x00020000
WS_BORDER, WS_VSCROLL = 0x00800000, 0x00200000
DS_CONTROL, DS_SETFONT, DS_MODALFRAME, WS_POPUP, WS_CAPTION, WS_SYSMENU = 0x400, 0x40, 0x80, 0x80000000, 0x00C00000, 0x00080000
PAGE_W, PAGE_H = 252, 218


class Dialog:
    def __init__(self, ident, title, width, height, page=True):
        self.ident, self.title, self.w, self.h, self.page = ident, title, width, height, page
        self.items = []  # (kind, id, text id or None, x, y, cx, cy, extra)

    def add(self, kind, ident, text, x, y, cx, cy, extra=None):
        self.items.append((kind, ident, text, x, y, cx, cy, extra))


class Column:
    """Places controls top to bottom in a column of a dialog."""

    def __init__(self, dlg, x, y, w):
        self.d, self.x, self.y, self.w = dlg, x, y, w

    def gap(self, n=3):
        self.y += n

    def label(self, ident, text, h=8):
        self.d.add("LTEXT", ident, text, self.x, self.y, self.w, h)
        self.y += h + 1

    def combo(self, label_id, label_text, ident):
        if label_id is not None:
            self.label(label_id, label_text)
        self.d.add("COMBO", ident, None, self.x, self.y, self.w, 100)
        self.y += 15

    def list(self, ident, h):
        self.d.add("LIST", ident, None, self.x, self.y, self.w, h)
        self.y += h + 3

    def listview(self, ident, h):
        self.d.add("LISTVIEW", ident, None, self.x, self.y, self.w, h)
        self.y += h + 3

    def button(self, ident, text, w=None, right=False):
        w = w or self.w
        x = self.x + self.w - w if right else self.x
        self.d.add("PUSHBUTTON", ident, text, x, self.y, w, 14)
        self.y += 17

    def buttons(self, pairs):
        w = (self.w - 4 * (len(pairs) - 1)) // len(pairs)
        for i, (ident, text) in enumerate(pairs):
            self.d.add("PUSHBUTTON", ident, text, self.x + i * (w + 4), self.y, w, 14)
        self.y += 17

    def radio_grid(self, pairs, columns):
        w = self.w // columns
        for i, (ident, text) in enumerate(pairs):
            self.d.add("AUTORADIOBUTTON", ident, text, self.x + (i % columns) * w, self.y, w - 2, 10,
                       "group" if i == 0 else None)
            if i % columns == columns - 1 or i == len(pairs) - 1:
                self.y += 11

    def check(self, ident, text):
        self.d.add("AUTOCHECKBOX", ident, text, self.x, self.y, self.w, 10)
        self.y += 12

    def radios(self, pairs, indent=0):
        for i, (ident, text) in enumerate(pairs):
            self.d.add("AUTORADIOBUTTON", ident, text, self.x + indent, self.y, self.w - indent, 10,
                       "group" if i == 0 else None)
            self.y += 11

    def picture(self, ident, cls, h, w=None):
        self.d.add("CUSTOM", ident, None, self.x, self.y, w or self.w, h, cls)
        self.y += h + 3

    def icon(self, ident, w=20, h=20):
        self.d.add("ICONBOX", ident, None, self.x, self.y, w, h)

    def edit_spin(self, label_id, label_text, edit_id, spin_id, label_w=60):
        self.d.add("LTEXT", label_id, label_text, self.x, self.y + 2, label_w, 8)
        self.d.add("EDIT", edit_id, None, self.x + label_w, self.y, 30, 12, "number")
        if spin_id:
            self.d.add("UPDOWN", spin_id, None, self.x + label_w + 30, self.y, 10, 12)
        self.y += 15

    def slider(self, label_id, label_text, track_id, edit_id, pic_lo=None, pic_hi=None):
        if label_id is not None:
            self.label(label_id, label_text)
        self.d.add("TRACKBAR", track_id, None, self.x, self.y, self.w - 32, 14)
        self.d.add("EDIT", edit_id, None, self.x + self.w - 28, self.y + 1, 28, 12)
        if pic_lo:
            self.d.add("STATICBOX", pic_lo, None, self.x, self.y + 15, 8, 8)
            self.d.add("STATICBOX", pic_hi, None, self.x + self.w - 40, self.y + 15, 8, 8)
            self.y += 9
        self.y += 17

    def group(self, ident, text, body, h=None):
        """A group box around the controls that `body(inner column)` adds."""
        top = self.y
        inner = Column(self.d, self.x + 6, self.y + 11, self.w - 12)
        body(inner)
        bottom = inner.y + 2 if h is None else top + h
        self.d.add("GROUPBOX", ident, text, self.x, top, self.w, bottom - top)
        self.y = bottom + 4


def common_page_bottom(d, y):
    """Favourites, link and summary at the bottom of a page."""
    c = Column(d, 7, y, 118)
    c.label(140, 9601)
    d.add("COMBO", 141, None, 7, c.y, 118, 100)
    d.add("PUSHBUTTON", 142, 9602, 129, c.y, 56, 14)
    d.add("PUSHBUTTON", 143, 9603, 189, c.y, 56, 14)


# ---------------------------------------------------------------------------
# The dialogs.

def setup_page():
    d = Dialog(100, 2014, PAGE_W, PAGE_H)
    left = Column(d, 7, 7, 118)
    left.combo(110, 2300, 112)
    left.combo(111, 2319, 114)
    left.combo(113, 2317, 116)
    left.button(117, 9700)
    left.combo(120, 5300, 121)
    left.button(122, 5315)
    left.label(130, 4222)
    y = left.y
    d.add("COMBO", 131, None, 7, y, 76, 100)
    d.add("PUSHBUTTON", 133, 4240, 86, y, 14, 12)
    d.add("ICONBOX", 132, None, 104, y - 4, 20, 20)
    left.y = y + 15
    right = Column(d, 132, 7, 113)
    right.picture(150, "QELPAGE_REGION_CTL", 60)
    right.picture(30, "QELLAYOUTPREVIEW_CTL", 48)
    d.add("CUSTOM", 31, None, 132, right.y, 24, 20, "QELBITMAP_CTL")
    d.add("CUSTOM", 33, None, 160, right.y, 24, 20, "QELBITMAP_CTL")
    right.y += 23
    d.add("LTEXT", 32, None, 132, right.y, 113, 24)
    common_page_bottom(d, 170)
    d.add("CUSTOM", 60, None, 7, 199, 16, 12, "QELBITMAP_CTL")
    d.add("LTEXT", 70, None, 26, 201, 98, 8)
    d.add("PUSHBUTTON", 442, 7700, 129, 199, 52, 14)
    d.add("PUSHBUTTON", 20, 2207, 185, 199, 60, 14)
    return d


def job_options_page():
    d = Dialog(200, 2015, PAGE_W, PAGE_H)
    left = Column(d, 7, 7, 118)

    def resolution(c):
        # Models with three quality levels show 212-214 in place of 215-218.
        for i, (ident, text) in enumerate([(212, 10804), (213, 10805), (214, 10806)]):
            d.add("AUTORADIOBUTTON", ident, text, c.x + 26, c.y + 11 * i, c.w - 26, 10, "hidden")
        c.radios([(215, 10800), (216, 10801), (217, 10802), (218, 10803)], indent=26)
        d.add("LTEXT", 219, 2409, c.x, c.y, c.w, 8)
        for i, s in enumerate([2570, 2571, 2572, 2573]):
            d.add("LTEXT", s, 2409 + i if i else 2409, c.x + 60, c.y, 0, 0)
        c.y += 9
        c.check(209, 1403)
    left.group(210, 2400, resolution)
    d.add("ICONBOX", 211, None, 13, 19, 20, 20)
    left.group(2688, 4200, lambda c: c.radio_grid([(2689, 4201), (2690, 4202)], 2))

    def jobtype(c):
        c.radio_grid([(221, 7501), (222, 7503), (223, 7504), (224, 7505)], 2)
        d.add("LTEXT", 225, 7506, c.x, c.y + 2, 36, 8)
        d.add("LTEXT", 226, 7507, c.x + 38, c.y + 2, 36, 8)
        d.add("PUSHBUTTON", 235, 7703, c.x + c.w - 30, c.y, 30, 12)
        c.y += 14
    left.group(220, 7500, jobtype)

    right = Column(d, 132, 7, 113)
    right.edit_spin(236, 2316, 237, 238, label_w=40)
    right.check(239, 7704)

    def orientation(c):
        d.add("ICONBOX", 245, None, c.x + c.w - 20, c.y, 20, 20)
        c.radios([(241, 2303), (242, 2304)])
        c.check(243, 7707)
        c.check(244, 2305)
    right.group(240, 2302, orientation)

    def output(c):
        c.combo(250, 5310, 252)
        c.combo(251, 5312, 255)
        c.label(253, 5311)
    output(right)

    def scaling(c):
        c.edit_spin(261, 2515, 262, 263, label_w=40)
        c.check(264, 2518)
    right.group(260, 5308, scaling)
    y = left.y
    d.add("PUSHBUTTON", 270, 11000, 7, y, 57, 14)
    d.add("PUSHBUTTON", 271, 11001, 68, y, 57, 14)
    d.add("PUSHBUTTON", 441, 11004, 7, y + 17, 57, 14)
    d.add("PUSHBUTTON", 272, 11002, 68, y + 17, 57, 14)
    d.add("LTEXT", 275, 11005, 7, y + 35, 118, 8)
    # The settings summary has no room of its own on this page: the page
    # shows it in place of the scaling label when it is asked to.
    d.add("LTEXT", 32, None, 0, 0, 0, 0)
    d.add("CUSTOM", 60, None, 132, 199, 16, 12, "QELBITMAP_CTL")
    d.add("LTEXT", 70, None, 150, 201, 32, 8)
    d.add("PUSHBUTTON", 20, 2207, 185, 199, 60, 14)
    return d


def image_page():
    d = Dialog(301, 2004, PAGE_W, PAGE_H)
    left = Column(d, 7, 7, 118)
    left.group(310, 5800, lambda c: c.radio_grid([(313, 5901), (312, 5900), (314, 5902), (315, 5903), (311, 5904)], 2))

    def dithering(c):
        # The monochrome group is shown; the colour group's controls take the
        # same places while a colour mode is chosen.
        y = c.y
        for i, (ident, text) in enumerate([(2624, 6800), (2625, 6801)]):
            d.add("AUTORADIOBUTTON", ident, text, c.x + i * (c.w // 2), y, c.w // 2 - 2, 10, "hidden")
        c.radio_grid([(2594, 2501), (2595, 2502)], 2)
        c.label(2597, 2503)
        y = c.y
        d.add("AUTORADIOBUTTON", 2621, 6900, c.x, y, c.w // 3 - 2, 10, "hidden")
        for i, (ident, text) in enumerate([(2626, 6901), (2627, 6902), (2628, 6903)]):
            d.add("AUTORADIOBUTTON", ident, text, c.x + i * (c.w // 3), y, c.w // 3 - 2, 10, "hidden")
        c.radio_grid([(2598, 2504), (2599, 2505), (2600, 2506)], 3)
        c.check(2629, 2510)
    left.group(2593, 2500, dithering)
    c = Column(d, 7, left.y, 118)
    c.check(1224, 7300)
    c.check(316, 7000)
    right = Column(d, 132, 7, 113)

    def darkness(c):
        y = c.y
        c.slider(2607, 7201, 2610, 2609, 354, 355)
        c.slider(2611, 7202, 2614, 2613, 359, 360)
        end = c.y
        c.y = max(end, c.y)
    right.group(2606, 7200, darkness)
    # The colour darkness controls take the places of the darkness ones.
    for label, text, track, edit in [(351, 6600, 353, 352), (356, 6601, 358, 357)]:
        d.add("LTEXT", label, text, 0, 0, 0, 0)
        d.add("TRACKBAR", track, None, 0, 0, 0, 0)
        d.add("EDIT", edit, None, 0, 0, 0, 0)
    for ident in (2616, 2617, 361, 362):
        d.add("STATICBOX", ident, None, 0, 0, 0, 0)
    d.add("LTEXT", 350, 6200, 0, 0, 0, 0)
    right.group(330, 6000, lambda c: c.radio_grid([(331, 6101), (332, 6102), (333, 6100)], 3))
    y = right.y
    d.add("PUSHBUTTON", 380, 7001, 132, y, 113, 14)
    d.add("CUSTOM", 320, None, 132, y + 17, 40, 30, "QELBITMAP_CTL")
    d.add("LTEXT", 32, None, 176, y + 17, 69, 30)
    # Black finish, colour adjustment: shown in place of others on the models
    # and in the colour modes that have them.
    d.add("RADIOSET", 370, 8003, 0, 0, 0, 0, [(371, 8007), (372, 8004), (373, 8005)])
    d.add("ICONBOX", 374, None, 0, 0, 0, 0)
    d.add("LTEXT", 2698, 8003, 0, 0, 0, 0)
    d.add("LTEXT", 2699, 8003, 0, 0, 0, 0)
    d.add("GROUPBOX", 340, 6300, 0, 0, 0, 0)
    for i, s in [(341, 6400), (342, 6401), (344, 6403), (345, 6404)]:
        d.add("AUTORADIOBUTTON", i, s, 0, 0, 0, 0)
    d.add("LTEXT", 343, 6402, 0, 0, 0, 0)
    d.add("COMBO", 346, None, 0, 0, 0, 0)
    d.add("PUSHBUTTON", 347, 6405, 0, 0, 0, 0)
    common_page_bottom(d, 170)
    d.add("CUSTOM", 60, None, 7, 199, 16, 12, "QELBITMAP_CTL")
    d.add("LTEXT", 70, None, 26, 201, 60, 8)
    d.add("PUSHBUTTON", 20, 2207, 90, 199, 50, 14)
    d.add("PUSHBUTTON", 21, 2208, 143, 199, 50, 14)
    d.add("PUSHBUTTON", 50, 2209, 196, 199, 49, 14)
    return d


def device_page():
    d = Dialog(400, 2013, PAGE_W, PAGE_H)
    left = Column(d, 7, 7, 118)

    def options(c):
        c.edit_spin(411, 10010, 412, 413, label_w=70)
        c.check(2749, 10011)
        c.check(2750, 10012)
        c.check(414, 10013)
        c.check(415, 10014)
        d.add("COMBO", 416, None, c.x + 12, c.y, c.w - 12, 100)
        c.y += 15
        d.add("LTEXT", 2556, 10015, c.x + 12, c.y, 40, 8)
        d.add("LTEXT", 2557, 10016, c.x + 54, c.y, 40, 8)
        c.y += 10
        d.add("PUSHBUTTON", 235, 7703, c.x + 12, c.y, c.w - 12, 14)
        c.y += 17
        c.check(417, 10017)
    left.group(410, 10009, options)
    right = Column(d, 132, 7, 113)
    right.picture(420, "QELBITMAP_CTL", 80)

    def reported(c):
        c.listview(431, 40)
        c.button(432, 10006)
    right.group(430, 10003, reported)
    y = max(left.y, right.y) + 2
    d.add("PUSHBUTTON", 440, 10018, 7, y, 56, 14)
    d.add("PUSHBUTTON", 443, 10019, 67, y, 56, 14)
    d.add("PUSHBUTTON", 442, 7700, 127, y, 56, 14)
    common_page_bottom(d, y + 19)
    d.add("CUSTOM", 60, None, 7, 199, 16, 12, "QELBITMAP_CTL")
    return d


def conflict_dialog():
    d = Dialog(2200, 3801, 260, 150, page=False)
    d.add("ICONBOX", 2210, None, 7, 7, 20, 20)
    d.add("LTEXT", 2211, None, 34, 7, 219, 24)
    d.add("LISTVIEW", 2212, None, 7, 34, 246, 88)
    d.add("DEFPUSHBUTTON", 1, 9220, 95, 129, 50, 14)
    d.add("PUSHBUTTON", 2, 9221, 149, 129, 50, 14)
    d.add("PUSHBUTTON", 50, 2209, 203, 129, 50, 14)
    return d


DIALOGS = [setup_page, job_options_page, image_page, device_page, conflict_dialog]

# ---------------------------------------------------------------------------
# Output.

KIND = {
    "LTEXT": ('"Static"', WS_CHILD | WS_VISIBLE | WS_GROUP),
    "GROUPBOX": ('"Button"', WS_CHILD | WS_VISIBLE | 0x7),
    "PUSHBUTTON": ('"Button"', WS_CHILD | WS_VISIBLE | WS_TABSTOP),
    "DEFPUSHBUTTON": ('"Button"', WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x1),
    "AUTOCHECKBOX": ('"Button"', WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x3),
    "AUTORADIOBUTTON": ('"Button"', WS_CHILD | WS_VISIBLE | 0x9),
    "COMBO": ('"ComboBox"', WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | 0x3),
    "LIST": ('"ListBox"', WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | 0x1),
    "LISTVIEW": ('"SysListView32"', WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | 0x1 | 0x4),
    "EDIT": ('"Edit"', WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER),
    "UPDOWN": ('"msctls_updown32"', WS_CHILD | WS_VISIBLE | 0x2 | 0x4 | 0x20),
    "TRACKBAR": ('"msctls_trackbar32"', WS_CHILD | WS_VISIBLE | WS_TABSTOP),
    "ICONBOX": ('"Static"', WS_CHILD | WS_VISIBLE | 0x3),
    "STATICBOX": ('"Static"', WS_CHILD | WS_VISIBLE | 0x3),
    "CUSTOM": (None, WS_CHILD | WS_VISIBLE),
}


def rc_text(s):
    return '"' + s.replace('"', '""') + '"'


def load_strings():
    table = {}
    with open(os.path.join(HERE, "strings.tsv"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            ident, en, ja = line.split("\t")
            table[int(ident)] = (en, ja)
    return table


def dialog_rc(d, strings, lang, offset):
    out = []
    title = strings[d.title][lang] if d.title in strings else ""
    if d.page:
        style = WS_CHILD | DS_CONTROL | DS_SETFONT
    else:
        style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT
    font = '8, "MS Shell Dlg"' if lang == 0 else '9, "MS UI Gothic"'
    out.append(f"{d.ident + offset} DIALOGEX 0, 0, {d.w}, {d.h}")
    out.append(f"STYLE 0x{style:08X}")
    if not d.page:
        out.append(f"CAPTION {rc_text(title)}")
    out.append(f"FONT {font}")
    out.append("BEGIN")
    seen = set()
    for kind, ident, text, x, y, cx, cy, extra in d.items:
        if kind == "RADIOSET":
            for i, (rid, rtext) in enumerate(extra):
                out.append(control_rc("AUTORADIOBUTTON", rid, strings[rtext][lang], 0, 0, 0, 0, "group" if i == 0 else None))
            continue
        ident = -1 if ident is None else ident
        if ident != -1 and ident in seen:
            continue
        seen.add(ident)
        label = strings[text][lang] if text is not None else ""
        out.append(control_rc(kind, ident, label, x, y, cx, cy, extra))
    out.append("END")
    return "\n".join(out) + "\n"


def control_rc(kind, ident, label, x, y, cx, cy, extra):
    cls, style = KIND[kind]
    if kind == "CUSTOM":
        cls = f'"{extra}"'
    if extra == "group":
        style |= WS_GROUP | WS_TABSTOP
    if extra == "hidden":
        style &= ~WS_VISIBLE
    if extra == "number":
        style |= 0x2000
    if cx == 0:
        style &= ~WS_VISIBLE  # controls the page shows in place of others
    # CONTROL adds WS_VISIBLE unless the style takes it away.
    visible = "" if style & WS_VISIBLE else " | NOT 0x10000000"
    return f'    CONTROL {rc_text(label)}, {ident}, {cls}, 0x{style:08X}{visible}, {x}, {y}, {cx}, {cy}'


def main():
    strings = load_strings()
    missing = sorted({t for f in DIALOGS for it in f().items for t in [it[2]] if t is not None and t not in strings})
    if missing:
        sys.exit(f"strings.tsv lacks {missing}")
    header = ("// Generated by make_rc.py from its dialog descriptions and strings.tsv; edit those.\n"
              "#pragma code_page(65001)\n")
    for name, lang, offset in [("ENU", 0, 0), ("ML", 1, JPN_OFFSET)]:
        language = "LANGUAGE 0x09, 0x01\n" if lang == 0 else "LANGUAGE 0x11, 0x01\n"
        with open(os.path.join(HERE, f"KADUS{name}.rc"), "w", encoding="utf-8") as f:
            f.write(header + language + "STRINGTABLE\nBEGIN\n")
            for ident in sorted(strings):
                f.write(f"    {ident + offset}, {rc_text(strings[ident][lang])}\n")
            f.write("END\n")
        with open(os.path.join(HERE, f"KADUR{name}.rc"), "w", encoding="utf-8") as f:
            f.write(header + language)
            f.write("STRINGTABLE\nBEGIN\n")
            for ident, cls in [(2, "QELPAGE_WATERMARK_CTL"), (3, "QELPAGE_REGION_CTL"), (4, "QELLAYOUTPREVIEW_CTL"),
                               (5, "QELBITMAP_CTL")]:
                f.write(f"    {ident + offset}, \"{cls}\"\n")
            f.write("END\n")
            for make in DIALOGS:
                f.write("\n" + dialog_rc(make(), strings, lang, offset))


if __name__ == "__main__":
    main()
