/*
 * Writes the stored minimum into a field's description, returned for chaining.
 */
#include "MinValueAttribute/MinValueAttribute.h"

engine::FieldInfo& MinValueAttribute::annotate(engine::FieldInfo& field) const {
    return field.min(min);
}
