// The registered model kinds against what documents store and what the
// regression driver reads of them: a kind is chosen by its stored number
// in its family and fits with its own class.
#include "RegressionTestSupport.h"

#include "regression/DSModelKindRegistry.h"
#include "regression/DSRegression.h"

#include <memory>
#include <typeinfo>

namespace {

class DSModelKindRegistryTest : public RegressionTest
{
protected:
    // Outcome y of the family on the number x, in table "t".
    DSOutcomeVariable *outcomeOf(DSModelFamily family, qint64 code)
    {
        table->setName(QStringLiteral("t"));
        DSColumn *y = family == DSModelFamily::Binary ? static_cast<DSColumn *>(indicator(QStringLiteral("y"), {1, 0, 1, 0, 1, 1}))
                                                      : numeric(QStringLiteral("y"), {1, 0, 2, 0, 1, 2});
        model = newModel();
        addVariable(model, numeric(QStringLiteral("x"), {1, 2, 3, 4, 5, 6}));
        DSOutcomeVariable *outcome = addOutcome(model, y);
        outcome->setTreat_as_categories(family == DSModelFamily::Category);
        outcome->setBinary_model(code);
        outcome->setCategory_model(code);
        outcome->setCardinal_model(code);
        return outcome;
    }

    DSRegressionModel *model = nullptr;
};

struct StoredKind {
    DSModelFamily family;
    qint64 code;
    const char *title;
    const char *className; // the class's name(), as the outcome table shows it
};

// The numbers documents hold: none may change, or an old document would
// read as another model.
const StoredKind kStored[] = {
    {DSModelFamily::Cardinal, 0, "Linear", "linear"},
    {DSModelFamily::Cardinal, 10, "Log-linear", "log-linear"},
    {DSModelFamily::Cardinal, 100, "Poisson", "poisson"},
    {DSModelFamily::Cardinal, 120, "Geometric", "geometric"},
    {DSModelFamily::Cardinal, 132, "Negative binomial", "negative binomial"},
    {DSModelFamily::Cardinal, 600, "Proportional hazards (Cox)", "proportional hazards"},
    {DSModelFamily::Binary, 0, "Linear probability", "linear"},
    {DSModelFamily::Binary, 201, "Logit", "logit"},
    {DSModelFamily::Binary, 210, "Probit", "probit"},
    {DSModelFamily::Category, 300, "Multinomial logit", "multinomial logit"},
    {DSModelFamily::Category, 400, "Ordered logit", "ordered logit"},
    {DSModelFamily::Category, 410, "Ordered probit", "ordered probit"},
};

TEST_F(DSModelKindRegistryTest, TheKindsKeepTheirStoredNumbersTitlesAndClasses)
{
    const QList<DSModelKindInfo> &kinds = DSModelKindRegistry::shared().kinds();
    ASSERT_EQ(kinds.size(), qsizetype(std::size(kStored)));
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const StoredKind &expected = kStored[i];
        SCOPED_TRACE(expected.title);
        EXPECT_EQ(kinds[i].family(), expected.family);
        EXPECT_EQ(kinds[i].code, expected.code);
        EXPECT_STREQ(kinds[i].title, expected.title);
        ASSERT_TRUE(kinds[i].make);
        EXPECT_EQ(kinds[i].make()->name(), QString::fromLatin1(expected.className));
    }
}

// Every registered kind: the outcome's family and stored number choose it,
// and the driver fits it with the kind's class.
TEST_F(DSModelKindRegistryTest, AnOutcomeOfEachKindFitsWithItsClass)
{
    const DSModelKindRegistry &registry = DSModelKindRegistry::shared();
    for (const DSModelKindInfo &kind : registry.kinds()) {
        SCOPED_TRACE(kind.title);
        DSOutcomeVariable *outcome = outcomeOf(kind.family(), kind.code);
        EXPECT_EQ(outcome->modelFamily(), kind.family());
        EXPECT_EQ(outcome->selectedModelCode(), kind.code);
        EXPECT_EQ(registry.kindFor(kind.family(), kind.code), &kind);
        const std::unique_ptr<DSRegression> driven = DSRegression::regressionForOutcome(outcome);
        const std::unique_ptr<DSRegression> own = kind.make();
        ASSERT_TRUE(driven);
        EXPECT_EQ(typeid(*driven), typeid(*own));
    }
}

// A number no kind claims (documents of old versions hold such) fits no
// class.
TEST_F(DSModelKindRegistryTest, ANumberNoKindClaimsFitsNothing)
{
    for (const DSModelFamily family : {DSModelFamily::Cardinal, DSModelFamily::Binary, DSModelFamily::Category}) {
        EXPECT_FALSE(DSModelKindRegistry::shared().kindFor(family, 4));
        EXPECT_FALSE(DSRegression::regressionForOutcome(outcomeOf(family, 4))) << int(family);
    }
}

} // namespace
