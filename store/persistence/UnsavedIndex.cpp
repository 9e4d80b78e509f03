/*
 * Narrows a fetch over unsaved objects to the few filed under a constant of its predicate. sync()
 * files the tail of the caller's list by entity; candidates() then picks one comparison, has
 * indexFor() build that attribute's buckets on first use, and collects from them. The methods
 * share entities_, addressed by the entity's index, so an answer is as fresh as the last sync()
 * plus later add() calls.
 */
#include "store/persistence/UnsavedIndex.h"

#include "store/predicate/Predicate.h"

#include <unordered_set>

namespace store {

UnsavedIndex::UnsavedIndex(size_t entityCount) : entities_(entityCount) {}

void UnsavedIndex::reset()
{
    for (PerEntity& e : entities_) {
        e.changed.clear();
        // Keep which attributes are looked up by; only their contents go.
        for (auto& [attribute, index] : e.byAttribute)
            index = ByValue{};
    }
    synced_ = 0;
    lastSynced_ = nullptr;
}

void UnsavedIndex::sync(const Objects& changed)
{
    // A shorter list, or another object at the last position taken in, means more happened than
    // appending. Comparing addresses works because the entity's list still owns that object, so
    // its address cannot be reused. With synced_ at 3, a list of 2 or a different third element
    // starts over.
    if (changed.size() < synced_ || (synced_ > 0 && changed[synced_ - 1].get() != lastSynced_))
        reset();
    for (size_t i = synced_; i < changed.size(); ++i) {
        const std::shared_ptr<ManagedObject>& o = changed[i];
        PerEntity& e = entities_[size_t(o->entity().index())];
        e.changed.push_back(o);
        for (auto& [attribute, index] : e.byAttribute)
            index.add(o, o->value(attribute));
    }
    synced_ = changed.size();
    lastSynced_ = synced_ ? changed.back().get() : nullptr;
}

const UnsavedIndex::Objects& UnsavedIndex::changedOf(const EntityDescription& entity) const
{
    return entities_[size_t(entity.index())].changed;
}

void UnsavedIndex::ByValue::add(const std::shared_ptr<ManagedObject>& object, const Value& value)
{
    if (value.isNull())
        nulls.push_back(object);
    else if (const QString* s = value.stringPointer())
        text[*s].push_back(object);
    else
        other.push_back(object);
}

void UnsavedIndex::ByValue::collect(const Value& constant, std::vector<ManagedObject*>& out) const
{
    // Text equals only text of the same code units, null only null (as the evaluator compares).
    const Objects* found = nullptr;
    if (constant.isNull()) {
        found = &nulls;
    } else if (const QString* s = constant.stringPointer()) {
        auto it = text.constFind(*s);
        if (it != text.cend())
            found = &it.value();
    } else {
        // Values that are neither text nor null share one bucket, so such a constant gets them all
        // and the caller does the comparing.
        found = &other;
    }
    if (found)
        for (const auto& o : *found)
            out.push_back(o.get());
}

UnsavedIndex::ByValue& UnsavedIndex::indexFor(const EntityDescription& entity, int attributeIndex)
{
    PerEntity& e = entities_[size_t(entity.index())];
    auto [it, made] = e.byAttribute.try_emplace(attributeIndex);
    // A new index starts with the objects already taken in, under the values they have now; from
    // here on sync() and add() keep it filled.
    if (made)
        for (const auto& o : e.changed)
            it->second.add(o, o->value(attributeIndex));
    return it->second;
}

std::optional<std::vector<ManagedObject*>> UnsavedIndex::candidates(const EntityDescription& entity,
                                                                    const Predicate& predicate)
{
    // A plain "text attribute == constant" or "text attribute IN {constants}", alone or ANDed.
    auto answerable = [&](const Predicate& p) -> const AttributeDescription* {
        // Buckets are keyed by exact text, so a comparison that ignores case or diacritics would
        // miss matches.
        if (p.kind() != Predicate::Kind::Comparison || p.modifier() != ComparisonModifier::Direct || p.options() != 0)
            return nullptr;
        if (p.left().kind() != Expression::Kind::KeyPath || p.right().kind() != Expression::Kind::Constant)
            return nullptr;
        if (p.op() != ComparisonOperator::Equal
            && !(p.op() == ComparisonOperator::In && p.right().constantValue().kind() == Value::Kind::List))
            return nullptr;
        const QString& path = p.left().keyPath();
        if (path.contains(QLatin1Char('.')))
            return nullptr;
        const AttributeDescription* a = entity.attribute(path);
        if (!a || a->type != AttributeType::String || a->options.lazy)
            return nullptr;
        return a;
    };
    const Predicate* chosen = nullptr;
    const AttributeDescription* attribute = nullptr;
    if ((attribute = answerable(predicate))) {
        chosen = &predicate;
    } else if (predicate.kind() == Predicate::Kind::And) {
        // One part of an AND is enough, because whatever matches the whole matches that part too.
        // The first answerable part wins. An OR gets no such shortcut, since an object can match
        // through another part.
        for (const Predicate& sub : predicate.subpredicates())
            if ((attribute = answerable(sub))) {
                chosen = &sub;
                break;
            }
    }
    if (!chosen)
        return std::nullopt;

    const ByValue& index = indexFor(entity, attribute->index);
    std::vector<ManagedObject*> found;
    const Value& constant = chosen->right().constantValue();
    if (chosen->op() == ComparisonOperator::In)
        for (const Value& v : constant.toList())
            index.collect(v, found);
    else
        index.collect(constant, found);
    // An object can be found twice, through its old and new value or a repeated constant: one that
    // moved from "x" to "y" is collected twice for IN {"x", "y"} but returned once, at its first
    // place.
    std::unordered_set<ManagedObject*> seen;
    std::vector<ManagedObject*> out;
    out.reserve(found.size());
    for (ManagedObject* o : found)
        if (seen.insert(o).second)
            out.push_back(o);
    return out;
}

bool UnsavedIndex::indexes(const EntityDescription& entity, int attributeIndex) const
{
    const PerEntity& e = entities_[size_t(entity.index())];
    return !e.byAttribute.empty() && e.byAttribute.count(attributeIndex) > 0;
}

void UnsavedIndex::add(const std::shared_ptr<ManagedObject>& object, int attributeIndex)
{
    PerEntity& e = entities_[size_t(object->entity().index())];
    // Without an index for the attribute nothing is lost, because indexFor() reads the current
    // value when it builds one.
    auto it = e.byAttribute.find(attributeIndex);
    if (it != e.byAttribute.end())
        it->second.add(object, object->value(attributeIndex));
}

} // namespace store
