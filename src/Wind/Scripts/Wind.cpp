/*
 * Describes the wind's speed field, annotated with a minimum of 0.
 */
#include "Wind/Scripts/Wind.h"

#include "MinValueAttribute/MinValueAttribute.h"

void Wind::describe(engine::Describe<Wind>& d) {
    MinValueAttribute(0).annotate(d.field("m_Speed", &Wind::m_Speed));
}
