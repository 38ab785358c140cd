#include "NavIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace views {

namespace {

// A triangle pointing left (dir -1) or right (+1) with its tip at x `tip`.
void triangle(QPainter& p, double tip, double mid, double half, double depth, int dir) {
    QPolygonF t;
    t << QPointF(tip, mid) << QPointF(tip - dir * depth, mid - half)
      << QPointF(tip - dir * depth, mid + half);
    p.drawPolygon(t);
}

}  // namespace

QIcon navIcon(NavGlyph glyph, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double s = size / 16.0;
    p.scale(s, s);
    const QColor ink(0, 0, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const double mid = 8;
    switch (glyph) {
        case NavGlyph::First:
            p.drawRect(QRectF(3, 3, 2, 10));
            triangle(p, 5.5, mid, 5, 6, -1);
            break;
        case NavGlyph::PriorPage:
            triangle(p, 2, mid, 5, 6, -1);
            triangle(p, 8, mid, 5, 6, -1);
            break;
        case NavGlyph::Prior:
            triangle(p, 4.5, mid, 5, 6, -1);
            break;
        case NavGlyph::Next:
            triangle(p, 11.5, mid, 5, 6, 1);
            break;
        case NavGlyph::NextPage:
            triangle(p, 8, mid, 5, 6, 1);
            triangle(p, 14, mid, 5, 6, 1);
            break;
        case NavGlyph::Last:
            triangle(p, 10.5, mid, 5, 6, 1);
            p.drawRect(QRectF(11, 3, 2, 10));
            break;
        case NavGlyph::Insert:
            p.drawRect(QRectF(7, 3, 2, 10));
            p.drawRect(QRectF(3, 7, 10, 2));
            break;
        case NavGlyph::Append:
            // A plus against the end bar: a new row at the end.
            p.drawRect(QRectF(5, 4, 2, 8));
            p.drawRect(QRectF(2, 7, 8, 2));
            p.drawRect(QRectF(12, 3, 2, 10));
            break;
        case NavGlyph::Delete:
            p.drawRect(QRectF(3, 7, 10, 2));
            break;
        case NavGlyph::Edit: {
            // A pencil leaning right.
            QPolygonF body;
            body << QPointF(3, 13) << QPointF(4, 10) << QPointF(11, 3) << QPointF(13, 5)
                 << QPointF(6, 12);
            p.drawPolygon(body);
            break;
        }
        case NavGlyph::Post: {
            QPen pen(QColor(0, 110, 0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            QPainterPath tick;
            tick.moveTo(3, 8.5);
            tick.lineTo(6.5, 12);
            tick.lineTo(13, 4);
            p.drawPath(tick);
            break;
        }
        case NavGlyph::Cancel: {
            QPen pen(QColor(170, 0, 0), 2.2, Qt::SolidLine, Qt::RoundCap);
            p.setPen(pen);
            p.drawLine(QPointF(4, 4), QPointF(12, 12));
            p.drawLine(QPointF(12, 4), QPointF(4, 12));
            break;
        }
    }
    p.end();
    return QIcon(pm);
}

}  // namespace views
