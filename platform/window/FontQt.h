// Inside the window layer: the toolkit font of a font handle and the dialog base units it gives.
#pragma once

#include "platform/Types.h"
#include "platform/graphics/LogFont.h"

#include <QFont>

namespace winqt {

// The toolkit font of an HFONT (null for the stock GUI font) at a device pixel ratio.
QFont ToQFont(void* font, double ratio);
bool IsStockFont(void* font);
// The LOGFONT behind a font handle; null for another object.
const LOGFONTW* LogFontOf(void* object);
void* StockGuiFont();
// The dialog base units of a font in device pixels: the average character width and the height.
SIZE DialogBaseUnits(void* font, double ratio);

} // namespace winqt
