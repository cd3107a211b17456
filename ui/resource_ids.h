// The resource identifiers the interface library looks up in the resource
// modules: every shipped language must have each of them.
#pragma once
#include <cstdint>

namespace kadu::ui {

// Dialog templates of the dialogs module.
inline constexpr uint16_t kUsedDialogs[] = {100, 200, 301, 400, 2200};
// Strings of the dialogs module: the control class names.
inline constexpr uint16_t kUsedDialogStrings[] = {2, 3, 4, 5};
// Strings of the strings module.
inline constexpr uint16_t kUsedStrings[] = {
    // page titles, unit, alternative envelope names, message caption
    2004, 2013, 2014, 2015, 700, 336, 337, 338, 339, 3801,
    // sources and paper types
    200, 201, 202, 203, 204, 205, 206, 209, 210, 211, 9800, 9801, 9802, 9803, 9804, 9805, 9806, 9807, 9809, 9810,
    9811,
    // conflict dialog: item names, columns, values
    9200, 9201, 9202, 9203, 9204, 9205, 9206, 9207, 9208, 9209, 9210, 9211, 9212, 9213, 9214, 9215, 9216, 4500,
    4501, 4502, 4503, 4600, 4601, 4602, 4603, 4604, 4700, 4701, 4702, 4703, 4704, 4705, 4706, 5400, 5401, 5402,
    5403, 5404, 5901, 5904, 8000, 8001, 9300, 9301,
    // media
    1300, 1301, 1302, 1303, 1304, 1306, 1308, 1309, 1310, 1311, 1312, 1314, 1315, 1316, 1317, 1318, 1319, 1320,
    1321};
// The paper table's display and short names run over these ranges (the
// table names only some of them).
inline constexpr uint16_t kPaperDisplayStrings[] = {300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311,
                                                    312, 313, 314, 315, 316, 317, 318, 319, 320, 321, 322, 323,
                                                    324, 327, 328, 329, 330, 331, 332, 340, 341};

}  // namespace kadu::ui
