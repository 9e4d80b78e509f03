#pragma once
// What a fetch asks for: an entity, a predicate over it, sort keys and an optional limit.

#include "store/predicate/Predicate.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace store {

struct SortDescriptor {
    QString keyPath; // attribute, or a path through to-one relationships ("payer.payerEmail")
    bool ascending = true;
};

struct FetchRequest {
    QString entityName;
    std::optional<Predicate> predicate; // none: every record
    std::vector<SortDescriptor> sortDescriptors;
    int limit = 0; // 0: no limit
    // To-one relationship paths whose targets are loaded with the result in one query per hop
    // ("payer", "payer.payerName") instead of one at a time when first used.
    QStringList prefetchKeyPaths;

    FetchRequest() = default;
    explicit FetchRequest(QString entity, std::optional<Predicate> p = std::nullopt,
                          std::vector<SortDescriptor> sorts = {}, int lim = 0)
        : entityName(std::move(entity)), predicate(std::move(p)), sortDescriptors(std::move(sorts)), limit(lim)
    {
    }
};

} // namespace store
