/*
 * Collects entity descriptions through builders, then checks them and links them into one
 * read-only Model. The builder calls only append what they are given; build() judges names,
 * inverses and index columns, and fills the look-up maps, the slots and the pointers between
 * relationships. Until then the look-ups by name find nothing. Once build() succeeds the
 * ModelBuilder is empty, and no EntityBuilder may add to an entity any more: a growing vector
 * would leave the stored pointers and name views dangling.
 */
#include "store/persistence/Model.h"

#include "store/persistence/AttributeValues.h"
#include "store/persistence/ManagedObject.h"

namespace store {

// Needs owner, which build() sets. An entity "Order" with a relationship "tags" gives
// "Order_tags".
QString RelationshipDescription::linkTableName() const
{
    return owner->name() + QLatin1Char('_') + name;
}

const AttributeDescription* EntityDescription::attribute(QStringView name) const
{
    auto it = attributeByName_.find(name);
    return it == attributeByName_.end() ? nullptr : &attributes_[size_t(it->second)];
}

int EntityDescription::attributeIndex(QStringView name) const
{
    auto it = attributeByName_.find(name);
    return it == attributeByName_.end() ? -1 : it->second;
}

const RelationshipDescription* EntityDescription::relationship(QStringView name) const
{
    auto it = relationshipByName_.find(name);
    return it == relationshipByName_.end() ? nullptr : &relationships_[size_t(it->second)];
}

std::shared_ptr<ManagedObject> EntityDescription::makeObject() const
{
    return factory_ ? factory_() : std::make_shared<ManagedObject>();
}

const EntityDescription* Model::entity(QStringView name) const
{
    auto it = entityByName_.find(name);
    return it == entityByName_.end() ? nullptr : entities_[size_t(it->second)].get();
}

EntityBuilder& EntityBuilder::attribute(const QString& name, AttributeType type, AttributeOptions options)
{
    AttributeDescription a;
    a.name = name;
    a.type = type;
    a.options = options;
    // Taken before the push, so the first attribute gets 0; build() copies it into the map through
    // which attribute() indexes attributes_.
    a.index = int(e_->attributes_.size());
    e_->attributes_.push_back(a);
    return *this;
}

EntityBuilder& EntityBuilder::toOne(const QString& name, const QString& destination, const QString& inverse,
                                    DeleteRule rule)
{
    RelationshipDescription r;
    r.name = name;
    r.destinationName = destination;
    r.inverseName = inverse;
    r.toMany = false;
    r.deleteRule = rule;
    e_->relationships_.push_back(r);
    return *this;
}

EntityBuilder& EntityBuilder::toMany(const QString& name, const QString& destination, const QString& inverse,
                                     DeleteRule rule)
{
    // Both kinds are recorded alike but for the flag, so the entry toOne() has just appended is
    // turned into a to-many one.
    toOne(name, destination, inverse, rule);
    e_->relationships_.back().toMany = true;
    return *this;
}

EntityBuilder& EntityBuilder::index(const QString& name, std::vector<IndexColumn> columns)
{
    e_->indexes_.push_back(IndexDescription{name, std::move(columns)});
    return *this;
}

EntityBuilder& EntityBuilder::factory(ObjectFactory factory)
{
    e_->factory_ = std::move(factory);
    return *this;
}

ModelBuilder::ModelBuilder(int version) : model_(std::make_unique<Model>())
{
    model_->version_ = version;
}

ModelBuilder::~ModelBuilder() = default;

// A name already known gives a builder on the same entity, so one entity may be described in
// several calls. The scan is linear because entityByName_ stays empty until build().
EntityBuilder ModelBuilder::entity(const QString& name)
{
    for (auto& e : model_->entities_)
        if (e->name_ == name)
            return EntityBuilder(e.get());
    auto e = std::make_unique<EntityDescription>();
    e->name_ = name;
    // Entities are held by pointer, so builders handed out earlier stay valid when this vector
    // grows.
    model_->entities_.push_back(std::move(e));
    return EntityBuilder(model_->entities_.back().get());
}

// Accepts ASCII letters, digits and underscores, with neither a digit nor an underscore first:
// "payer_2" passes, "2payer" and "_payer" do not.
static bool isPlainIdentifier(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('_')))
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    // "id" is refused in any case because every entity's table has its own id column, and SQLite
    // ignores case in column names.
    return !name[0].isDigit() && name.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0;
}

// Works in passes over all entities, as each needs what the one before filled in: names first,
// then index columns, then destinations and inverses, and last which side of a one-to-one pair
// holds the other.
Result<std::shared_ptr<const Model>> ModelBuilder::build()
{
    if (!model_)
        return StoreError{QStringLiteral("The model was already built.")};
    Model& m = *model_;
    for (size_t i = 0; i < m.entities_.size(); ++i) {
        EntityDescription& e = *m.entities_[i];
        if (!isPlainIdentifier(e.name_))
            return StoreError{QStringLiteral("Invalid entity name \"%1\".").arg(e.name_)};
        if (m.entityByName_.count(e.name_))
            return StoreError{QStringLiteral("Repeated entity \"%1\".").arg(e.name_)};
        m.entityByName_.emplace(QStringView(e.name_), int(i));
        e.index_ = int(i);
        e.model_ = &m;
        if (e.attributes_.size() > size_t(AttributeValues::kMaxAttributes))
            return StoreError{QStringLiteral("%1 has more than %2 attributes.").arg(e.name_).arg(AttributeValues::kMaxAttributes)};
        for (auto& a : e.attributes_) {
            if (!isPlainIdentifier(a.name) || e.attributeByName_.count(a.name))
                return StoreError{QStringLiteral("Invalid or repeated attribute \"%1.%2\".").arg(e.name_, a.name)};
            e.attributeByName_.emplace(QStringView(a.name), a.index);
        }
        for (size_t r = 0; r < e.relationships_.size(); ++r) {
            const QString& n = e.relationships_[r].name;
            // Attributes and to-one links become columns of the same table, so a relationship may
            // not share an attribute's name either.
            if (!isPlainIdentifier(n) || e.attributeByName_.count(n) || e.relationshipByName_.count(n))
                return StoreError{QStringLiteral("Invalid or repeated relationship \"%1.%2\".").arg(e.name_, n)};
            e.relationshipByName_.emplace(QStringView(n), int(r));
        }
    }
    for (auto& ep : m.entities_) {
        const EntityDescription& e = *ep;
        for (const IndexDescription& index : e.indexes_) {
            if (!isPlainIdentifier(index.name) || index.columns.empty())
                return StoreError{QStringLiteral("Invalid index \"%1.%2\".").arg(e.name_, index.name)};
            for (const IndexColumn& c : index.columns) {
                const RelationshipDescription* r = e.relationship(c.name);
                // A to-many relationship has no column in this table to index, while "id" can only
                // mean the record's key, since no attribute may bear that name.
                if (c.name != QLatin1String("id") && !e.attribute(c.name) && (!r || r->toMany))
                    return StoreError{QStringLiteral("Index \"%1.%2\" names \"%3\", neither an attribute nor a to-one relationship.")
                                          .arg(e.name_, index.name, c.name)};
            }
        }
    }
    for (auto& ep : m.entities_) {
        EntityDescription& e = *ep;
        for (auto& r : e.relationships_) {
            r.owner = &e;
            r.destination = m.entity(r.destinationName);
            if (!r.destination)
                return StoreError{QStringLiteral("Relationship \"%1.%2\" names the unknown entity \"%3\".")
                                      .arg(e.name_, r.name, r.destinationName)};
            if (!r.inverseName.isEmpty()) {
                r.inverse = r.destination->relationship(r.inverseName);
                // The inverse must point back by both name and entity: if A.b names B.a as its
                // inverse, B.a must name "b" and lead to A.
                if (!r.inverse || r.inverse->inverseName != r.name || r.inverse->destinationName != e.name_)
                    return StoreError{QStringLiteral("Relationship \"%1.%2\" and its inverse \"%3.%4\" do not match.")
                                          .arg(e.name_, r.name, r.destinationName, r.inverseName)};
            }
            if (r.toMany && r.inverse && r.inverse->toMany)
                return StoreError{QStringLiteral("Relationship \"%1.%2\": many-to-many relationships are not supported.")
                                      .arg(e.name_, r.name)};
            // Slots count separately for each kind: a to-one, a to-many and another to-one
            // relationship get 0, 0 and 1.
            if (r.toMany) {
                r.slot = int(e.toManys_.size());
                e.toManys_.push_back(&r);
            } else {
                r.slot = int(e.toOnes_.size());
                e.toOnes_.push_back(&r);
            }
        }
    }
    for (auto& ep : m.entities_) {
        for (auto& r : ep->relationships_) {
            // Only one-to-one pairs need a decision; a to-one link without an inverse, or with a
            // to-many one, keeps holdsTarget at its default of true.
            if (r.toMany || !r.inverse || r.inverse->toMany)
                continue;
            const RelationshipDescription& other = *r.inverse;
            bool mineCascades = r.deleteRule == DeleteRule::Cascade;
            bool otherCascades = other.deleteRule == DeleteRule::Cascade;
            if (mineCascades != otherCascades)
                r.holdsTarget = mineCascades;
            else
                r.holdsTarget = std::pair(ep->name_, r.name) < std::pair(r.destinationName, other.name);
        }
        // Runs once this entity's holdsTarget flags are final; the links that do not hold keep
        // heldSlot at -1 and take no number.
        for (auto& r : ep->relationships_)
            if (!r.toMany && r.holdsTarget)
                r.heldSlot = ep->heldToOnes_++;
    }
    // Only ownership moves, not the Model itself, so the addresses stored in model_, owner and
    // destination stay valid.
    return std::shared_ptr<const Model>(std::move(model_));
}

} // namespace store
