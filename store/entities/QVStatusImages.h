#pragma once
// The composed status icons of the transaction table: a base icon ("In", "Out", "bill", "Refund",
// "halfRefund", "Wechsel") with the overlays "billPaid" or "pending" and "message". Each distinct
// icon is drawn once and then served from a process-wide cache (main thread only).

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <functional>

class QVStatusImages {
public:
    using Loader = std::function<QImage(const QString& name)>;

    static QVStatusImages& shared();
    // Where named images come from; the default reads "<name>.png" from the bundle's resources.
    void setLoader(Loader loader);

    // Composed icons have this many pixels per point (1 by default; the windows use the screen's).
    void setDevicePixelRatio(qreal ratio);

    // 36 x 34 points, positions counted from the bottom-left corner (drawn top-down): the base's
    // bottom-left 32 x 32 at (2, 0); "billPaid" when paid, else "pending" when pending, its 15 x 14
    // at (22, 0); "message" whole at (20, 19).
    QImage imageForName(const QString& name, bool pending, bool message, bool paid);
    void clearCacheForTests() { m_cache.clear(); }

private:
    QImage named(const QString& name);

    Loader m_loader;
    qreal m_devicePixelRatio = 1.0;
    QHash<QString, QImage> m_cache;
    QHash<QString, QImage> m_named;
};
