/*
 * Draws each toolbar glyph as vector shapes on a 24-unit grid, scales that grid to four pixel
 * sizes and bundles the pixmaps into one QIcon, from which Qt picks the size nearest to what a
 * toolbar needs. Stroke and Fill set the pen and brush before each shape, and shapes used by
 * several glyphs are shared helpers. Down and Redo reuse Up and Undo by flipping the painter's
 * coordinates first. SetToolbarPicture puts the finished icon and a tool tip on an action.
 */
#include "widgets/ToolbarIcons.h"

#include <QAction>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Glyphs are drawn on a grid of this many units, at each of these sizes.
constexpr qreal kGrid = 24.0;
// One pixmap per size goes into each icon.
constexpr int kSizes[] = {16, 24, 32, 48};

const QColor kInk(60, 60, 60);
const QColor kGreen(0, 159, 42);
const QColor kRed(200, 30, 30);
const QColor kBlue(30, 90, 180);
const QColor kFolder(230, 180, 60);
const QColor kBoard(170, 120, 60);

// NoBrush keeps closed shapes drawn after this call unfilled, and round caps soften the line ends.
void Stroke(QPainter& p, const QColor& colour, qreal width) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

// With the default transparent outline the shape has no pen, so its edge is the fill alone. An
// outline is 1 unit wide and scales with the grid, which makes it 2 px at 48.
void Fill(QPainter& p, const QColor& colour, const QColor& outline = Qt::transparent) {
    p.setPen(outline == Qt::transparent ? QPen(Qt::NoPen) : QPen(outline, 1.0));
    p.setBrush(colour);
}

// Pages are opaque, so a later page covers part of an earlier one, as in Copy.
void Page(QPainter& p, const QRectF& r) {
    Fill(p, Qt::white, kInk);
    p.drawRect(r);
}

// An upward arrow: the head spans y 3 to 12 and the shaft x 9 to 15, down to y 21.
void Arrow(QPainter& p) {
    Fill(p, kBlue);
    p.drawPolygon(QPolygonF{{12, 3}, {20, 12}, {15, 12}, {15, 21}, {9, 21}, {9, 12}, {4, 12}});
}

// A curve from the lower right bends up to the left, ending at a head that points left.
void TurnArrow(QPainter& p) {
    Stroke(p, kBlue, 2.5);
    QPainterPath bend(QPointF(19, 19));
    bend.cubicTo(20, 10, 15, 8, 9, 8);
    p.drawPath(bend);
    Fill(p, kBlue);
    p.drawPolygon(QPolygonF{{3, 8}, {10, 3}, {10, 13}});
}

// A floppy disk: blue body, white label at the top, pale shutter at the bottom.
void Disk(QPainter& p) {
    Fill(p, kBlue);
    p.drawRoundedRect(QRectF(4, 4, 16, 16), 1.5, 1.5);
    Fill(p, Qt::white);
    p.drawRect(QRectF(7, 4, 10, 6));
    Fill(p, QColor(200, 210, 230));
    p.drawRect(QRectF(8, 13, 8, 7));
}

// Draws on the 24-unit grid; mirrored glyphs turn the grid first.
void Draw(QPainter& p, ToolbarGlyph glyph) {
    // Within a case, later shapes paint over earlier ones, so the order of the calls sets what
    // shows.
    switch (glyph) {
    case ToolbarGlyph::Run:
        Fill(p, kGreen);
        p.drawPolygon(QPolygonF{{7, 4}, {20, 12}, {7, 20}});
        break;
    case ToolbarGlyph::Abort:
        Fill(p, kRed);
        p.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
        break;
    case ToolbarGlyph::Info:
        Fill(p, kBlue);
        p.drawEllipse(QRectF(3, 3, 18, 18));
        Fill(p, Qt::white);
        p.drawEllipse(QPointF(12, 7.5), 1.6, 1.6);
        p.drawRect(QRectF(10.8, 10.5, 2.4, 7.5));
        break;
    case ToolbarGlyph::New:
        Fill(p, Qt::white, kInk);
        p.drawPolygon(QPolygonF{{6, 3}, {14, 3}, {18, 7}, {18, 21}, {6, 21}});
        Stroke(p, kInk, 1.0);
        p.drawPolyline(QPolygonF{{14, 3}, {14, 7}, {18, 7}});
        break;
    case ToolbarGlyph::Open:
        Fill(p, kFolder, kInk);
        p.drawPolygon(QPolygonF{{3, 6}, {9, 6}, {11, 8}, {21, 8}, {21, 19}, {3, 19}});
        break;
    case ToolbarGlyph::Save: Disk(p); break;
    case ToolbarGlyph::SaveAs:
        Disk(p);
        Stroke(p, QColor(230, 120, 20), 3.0);
        p.drawLine(QPointF(14, 21), QPointF(21, 14));
        break;
    case ToolbarGlyph::Copy:
        Page(p, QRectF(4, 3, 11, 14));
        Page(p, QRectF(9, 7, 11, 14));
        break;
    case ToolbarGlyph::Paste:
        Fill(p, kBoard);
        p.drawRoundedRect(QRectF(5, 5, 14, 17), 1.5, 1.5);
        Page(p, QRectF(8, 9, 8, 10));
        Fill(p, kInk);
        p.drawRect(QRectF(9, 3, 6, 4));
        break;
    case ToolbarGlyph::Cut:
        Stroke(p, kInk, 1.8);
        p.drawLine(QPointF(9.5, 15.5), QPointF(17, 3));
        p.drawLine(QPointF(14.5, 15.5), QPointF(7, 3));
        p.drawEllipse(QPointF(8, 18), 3, 3);
        p.drawEllipse(QPointF(16, 18), 3, 3);
        break;
    case ToolbarGlyph::Up: Arrow(p); break;
    case ToolbarGlyph::Down:
        // Together these two calls map y to 24 - y, so the arrow's tip moves from y 3 to y 21 and
        // Up becomes Down.
        p.translate(0, kGrid);
        p.scale(1, -1);
        Arrow(p);
        break;
    case ToolbarGlyph::InsertLine:
        Stroke(p, kInk, 1.5);
        p.drawLine(QPointF(4, 4.5), QPointF(20, 4.5));
        p.drawLine(QPointF(4, 19.5), QPointF(20, 19.5));
        Stroke(p, kGreen, 2.5);
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        break;
    case ToolbarGlyph::Delete:
        Stroke(p, kRed, 3.0);
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case ToolbarGlyph::ToggleComment:
        Stroke(p, QColor(0, 120, 60), 2.2);
        p.drawLine(QPointF(6, 20), QPointF(11, 4));
        p.drawLine(QPointF(13, 20), QPointF(18, 4));
        break;
    case ToolbarGlyph::SyntaxCheck:
        Stroke(p, kGreen, 3.0);
        p.drawPolyline(QPolygonF{{5, 13}, {10, 18}, {19, 6}});
        break;
    case ToolbarGlyph::Find:
        Stroke(p, kInk, 2.2);
        p.drawEllipse(QPointF(10, 10), 6, 6);
        Stroke(p, kInk, 3.5);
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    case ToolbarGlyph::Undo: TurnArrow(p); break;
    case ToolbarGlyph::Redo:
        // Maps x to 24 - x, so Undo's head moves from x 3 to x 21.
        p.translate(kGrid, 0);
        p.scale(-1, 1);
        TurnArrow(p);
        break;
    }
}

QPixmap Picture(ToolbarGlyph glyph, int size) {
    QPixmap picture(size, size);
    // The pixmap starts with undefined content; clearing it leaves transparent every pixel no
    // shape touches.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // One grid unit becomes size / 24 pixels, about 0.67 px at 16 and 2 px at 48; line widths
    // scale with it.
    painter.scale(size / kGrid, size / kGrid);
    Draw(painter, glyph);
    return picture;
}

}  // namespace

// Adds four pixmaps in the normal mode; QIcon derives the other modes, such as disabled, from
// them.
QIcon ToolbarIcon(ToolbarGlyph glyph) {
    QIcon icon;
    for (int size : kSizes) icon.addPixmap(Picture(glyph, size));
    return icon;
}

// The action's text is left as it is.
void SetToolbarPicture(QAction* action, ToolbarGlyph glyph, const QString& hint) {
    action->setIcon(ToolbarIcon(glyph));
    action->setToolTip(hint);
}
