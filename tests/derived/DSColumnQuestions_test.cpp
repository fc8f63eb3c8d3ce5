// What every column and explanatory variable answers about itself (the
// kind of its values, whether it is stored, the definition a sheet edits,
// the kind of regressor block) against what its class is: the controllers
// switch on these answers instead of testing classes, so a class that
// answers wrongly would open the wrong sheet or skip a column silently.

#include "DerivedTestSupport.h"

#include "derived/DSComputeTimeDifferenceColumn.h"
#include "derived/DSIndicatorJoinedColumn.h"
#include "derived/DSIndicatorLocalColumn.h"
#include "derived/DSNumericJoinedColumn.h"
#include "derived/DSNumericRecodeColumn.h"
#include "derived/DSTextJoinedColumn.h"
#include "derived/DSTimeCompositionColumn.h"
#include "derived/DSTimeJoinedColumn.h"
#include "model/DSDataColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "platform/store/DSEntityDescription.h"
#include "platform/store/DSManagedObjectModel.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSExplanatoryInteractionVariable.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class ColumnQuestionsTest : public ::testing::Test, public ColumnsFixture
{
protected:
    static void SetUpTestSuite() { ds_derived_test_setup(); }
};

// The answers a column's class gives, found by testing the class.
DSColumnKind kindByClass(DSColumn *column)
{
    if (dynamic_cast<DSNumericColumn *>(column))
        return DSColumnKind::Numeric;
    if (dynamic_cast<DSTextColumn *>(column))
        return DSColumnKind::Text;
    if (dynamic_cast<DSTimeColumn *>(column))
        return DSColumnKind::Time;
    if (dynamic_cast<DSIndicatorColumn *>(column))
        return DSColumnKind::Indicator;
    return DSColumnKind::None;
}

DSColumnDefinition definitionByClass(DSColumn *column)
{
    if (dynamic_cast<DSNumericRecodeColumn *>(column))
        return DSColumnDefinition::Recode;
    if (dynamic_cast<DSIndicatorLocalColumn *>(column))
        return DSColumnDefinition::Indicator;
    if (dynamic_cast<DSNumericJoinedColumn *>(column) || dynamic_cast<DSTextJoinedColumn *>(column) ||
        dynamic_cast<DSTimeJoinedColumn *>(column) || dynamic_cast<DSIndicatorJoinedColumn *>(column))
        return DSColumnDefinition::Joined;
    if (dynamic_cast<DSTimeCompositionColumn *>(column))
        return DSColumnDefinition::TimeComposition;
    if (dynamic_cast<DSComputeTimeDifferenceColumn *>(column))
        return DSColumnDefinition::TimeDifference;
    return DSColumnDefinition::None;
}

DSExplanatoryKind explanatoryKindByClass(DSExplanatoryVariable *variable)
{
    if (dynamic_cast<DSExplanatoryColumnVariable *>(variable))
        return DSExplanatoryKind::Column;
    if (dynamic_cast<DSExplanatoryInteractionVariable *>(variable))
        return DSExplanatoryKind::Interaction;
    return DSExplanatoryKind::None;
}

// Whether the entity is a column's or an explanatory variable's (its own
// name or an ancestor's).
bool isColumnOrVariable(const DSEntityDescription *entity)
{
    for (; entity; entity = entity->superentity())
        if (entity->name() == QLatin1String("DSColumn") || entity->name() == QLatin1String("DSExplanatoryVariable"))
            return true;
    return false;
}

TEST_F(ColumnQuestionsTest, EveryEntityAnswersWhatItsClassIs)
{
    std::set<DSColumnKind> kinds;
    std::set<DSColumnDefinition> definitions;
    std::set<DSExplanatoryKind> blocks;
    bool sawStored = false;
    for (const DSEntityDescription *entity : ds_columns_test_model()->entities()) {
        if (entity->isAbstract() || !isColumnOrVariable(entity))
            continue;
        SCOPED_TRACE(entity->name().toStdString());
        DSManagedObject *made = context().insertNewObject(entity);
        ASSERT_TRUE(made);
        if (auto *column = dynamic_cast<DSColumn *>(made)) {
            EXPECT_EQ(column->kind(), kindByClass(column));
            EXPECT_EQ(column->definition(), definitionByClass(column));
            EXPECT_EQ(column->isStored(), dynamic_cast<DSDataColumn *>(column) != nullptr);
            EXPECT_EQ(column->storedData(), dynamic_cast<DSDataColumn *>(column));
            // The records grid opens an editable cell for typing and keeps
            // what the column's kind reads of the text: a column it may
            // edit reads typed texts.
            if (column->isEditable()) {
                EXPECT_TRUE(column->parseText(QStringLiteral("1")).has_value());
            }
            kinds.insert(column->kind());
            definitions.insert(column->definition());
            sawStored = sawStored || column->isStored();
        }
        if (auto *variable = dynamic_cast<DSExplanatoryVariable *>(made)) {
            EXPECT_EQ(variable->explanatoryKind(), explanatoryKindByClass(variable));
            EXPECT_EQ(variable->isColumnVariable(), variable->explanatoryKind() == DSExplanatoryKind::Column);
            blocks.insert(variable->explanatoryKind());
        }
    }
    // The walk met every answer, so none of the comparisons above was
    // vacuous (the test's category column is of no kind).
    EXPECT_EQ(kinds, (std::set<DSColumnKind>{DSColumnKind::None, DSColumnKind::Numeric, DSColumnKind::Text,
                                             DSColumnKind::Time, DSColumnKind::Indicator}));
    EXPECT_EQ(definitions, (std::set<DSColumnDefinition>{
                               DSColumnDefinition::None, DSColumnDefinition::Recode, DSColumnDefinition::Indicator,
                               DSColumnDefinition::Joined, DSColumnDefinition::TimeComposition,
                               DSColumnDefinition::TimeDifference}));
    EXPECT_EQ(blocks, (std::set<DSExplanatoryKind>{DSExplanatoryKind::Column, DSExplanatoryKind::Interaction}));
    EXPECT_TRUE(sawStored);
}

TEST_F(ColumnQuestionsTest, TheCheckedCastsFollowTheAnswers)
{
    auto *recode = addColumnOfEntity<DSColumn>("DSNumericRecodeColumn", QStringLiteral("r"));
    auto *difference = addColumnOfEntity<DSColumn>("DSComputeTimeDifferenceColumn", QStringLiteral("d"));
    DSColumn *stored = addColumn({1, 2});
    EXPECT_EQ(ds_definition_cast<DSNumericRecodeColumn>(recode), dynamic_cast<DSNumericRecodeColumn *>(recode));
    EXPECT_FALSE(ds_definition_cast<DSNumericRecodeColumn>(difference));
    EXPECT_FALSE(ds_definition_cast<DSComputeTimeDifferenceColumn>(stored));
    EXPECT_FALSE(ds_definition_cast<DSComputeTimeDifferenceColumn>(static_cast<DSColumn *>(nullptr)));
    EXPECT_EQ(ds_definition_cast<DSComputeTimeDifferenceColumn>(difference),
              dynamic_cast<DSComputeTimeDifferenceColumn *>(difference));

    auto *input = context().insertNewObject<DSExplanatoryVariable>(QStringLiteral("DSExplanatoryColumnVariable"));
    auto *product =
        context().insertNewObject<DSExplanatoryVariable>(QStringLiteral("DSExplanatoryInteractionVariable"));
    EXPECT_EQ(ds_explanatory_cast<DSExplanatoryColumnVariable>(input), dynamic_cast<DSExplanatoryColumnVariable *>(input));
    EXPECT_FALSE(ds_explanatory_cast<DSExplanatoryColumnVariable>(product));
    EXPECT_EQ(ds_explanatory_cast<DSExplanatoryInteractionVariable>(product),
              dynamic_cast<DSExplanatoryInteractionVariable *>(product));
    EXPECT_FALSE(ds_explanatory_cast<DSExplanatoryInteractionVariable>(static_cast<DSExplanatoryVariable *>(nullptr)));
}

} // namespace
