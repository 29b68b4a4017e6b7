/*
 * Maps a cell to the cells its mirror reflects it onto and picks one cell to stand for each such
 * orbit. MirrorImages lists the cell first, then its reflections through the map's middle column,
 * middle row or both; MirrorSource takes the image on the lowest row, then the lowest column, so
 * every member of an orbit finds the same source.
 */
#include <zrdconv/mirror.h>

#include <zrdconv/terrain_map.h>

namespace zrdconv {

int MirrorCopies(Mirror mirror)
{
    switch (mirror) {
    case Mirror::kX:
    case Mirror::kY:
    case Mirror::kCentre: return 2;
    case Mirror::kXY: return 4;
    case Mirror::kNone: break;
    }
    return 1;
}

bool ValidMirror(int value)
{
    return value >= static_cast<int>(Mirror::kNone) && value <= static_cast<int>(Mirror::kCentre);
}

int MirrorImages(Mirror mirror, int column, int row, MapCell images[4])
{
    // An off-map cell has no images, so MirrorSource returns that cell itself.
    if (!CellOnMap(column, row)) {
        return 0;
    }
    // A cell on the middle column or row is its own reflection, so the list may repeat it.
    const int otherColumn = kMapColumns - 1 - column;
    const int otherRow = kMapRows - 1 - row;
    int count = 0;
    images[count++] = MapCell{column, row};
    switch (mirror) {
    case Mirror::kX: images[count++] = MapCell{otherColumn, row}; break;
    case Mirror::kY: images[count++] = MapCell{column, otherRow}; break;
    case Mirror::kXY:
        images[count++] = MapCell{otherColumn, row};
        images[count++] = MapCell{column, otherRow};
        images[count++] = MapCell{otherColumn, otherRow};
        break;
    case Mirror::kCentre: images[count++] = MapCell{otherColumn, otherRow}; break;
    case Mirror::kNone: break;
    }
    return count;
}

MapCell MirrorSource(Mirror mirror, int column, int row)
{
    MapCell images[4];
    const int copies = MirrorImages(mirror, column, row, images);
    MapCell source{column, row};
    for (int i = 0; i < copies; ++i) {
        if (i == 0 || images[i].row < source.row ||
            (images[i].row == source.row && images[i].column < source.column)) {
            source = images[i];
        }
    }
    return source;
}

}  // namespace zrdconv
