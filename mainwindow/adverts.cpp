/*
 * Moves an index in a circle through the advert records and reads their fields from the text
 * table. A restart sets count and index; the lookups use the index as it stands, so a step must
 * come first.
 */
#include "mainwindow/adverts.h"

#include "mainwindow/entryfields.h"
#include "services/settings.h"
#include "services/texts.h"

#include <cmath>

namespace mainwindow {
namespace {

constexpr int kTextCount = 3099;
constexpr int kTextFirstRecord = 3100;

} // namespace

void AdvertRotation::step()
{
    ++adIndex;
    if (adIndex <= 0)
        adIndex = adCount;
    if (adIndex > adCount)
        adIndex = 1;
}

void AdvertRotation::back()
{
    // From advert 1 the index falls to -1, and step() raises it to 0 and wraps it to adCount.
    adIndex -= 2;
    step();
}

void AdvertRotation::restart()
{
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    restart(ComBas::resText(kTextCount), draw(random_));
}

void AdvertRotation::restart(const QString& countText, double random)
{
    const double count = numberOf(countText, adCount);
    if (std::isfinite(count) && std::abs(count) < 1e6)
        adCount = static_cast<int>(std::nearbyint(count));
    // With 4 adverts, 0.3 gives 1 and the next step goes to 2; 0.9 gives 4 and the next step wraps
    // to 1.
    adIndex = static_cast<int>(std::nearbyint(random * adCount));
}

QString AdvertRotation::recordText(int j) const
{
    // Advert 3 with j = 3 reads text 3100 + 10 + 3 = 3113.
    return ComBas::resText(kTextFirstRecord + 5 * (adIndex - 1) + j);
}

int AdvertRotation::pictureNumber(bool hover) const
{
    const QString field =
        ComBas::recField(hover ? 1 : 0, recordText(3), true, false, {}, QStringLiteral(";"), 0.0);
    const double number = numberOf(field, 0.0);
    return std::abs(number) < 1e9 ? static_cast<int>(std::nearbyint(number)) : 0;
}

QString AdvertRotation::hint() const
{
    return recordText(0);
}

QString AdvertRotation::address() const
{
    return recordText(1);
}

} // namespace mainwindow
