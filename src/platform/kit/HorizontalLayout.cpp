#include "platform/kit/HorizontalLayout.h"

namespace kit {

void HorizontalLayout::SetPos(const QRect& rc) { LayoutBox(rc, true); }

QSize HorizontalLayout::EstimateSize(QSize available) const { return Control::EstimateSize(available); }

}  // namespace kit
