#pragma once

#include <QIcon>

namespace views {

// The pictures on the navigator buttons, drawn here at run time.
enum class NavGlyph {
    First,
    PriorPage,
    Prior,
    Next,
    NextPage,
    Last,
    Insert,
    Delete,
    Edit,
    Post,
    Cancel,
    Append
};

// A `size` x `size` icon for `glyph`; the disabled look is derived by Qt.
QIcon navIcon(NavGlyph glyph, int size = 16);

}  // namespace views
