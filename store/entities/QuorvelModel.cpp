/*
 * Registers the entity classes with a model builder under the schema version and keeps the
 * finished model for the life of the process. The first call builds it, and later calls return the
 * same shared pointer. When the builder reports an error the result is null, so callers have to
 * check it.
 */
#include "store/entities/QuorvelModel.h"

#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalCurrencyAmount.h"
#include "store/entities/QVPayPalGiftInfo.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalPaymentItemInfo.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QVSmartFolder.h"

#include "platform/Log.h"

namespace qv {

std::shared_ptr<const store::Model> quorvelModel()
{
    // The language runs this initialiser once, even when several threads make the first call
    // together.
    static const std::shared_ptr<const store::Model> model = [] {
        store::ModelBuilder builder(kQuorvelModelVersion);
        builder.add<QVPayPalAccount>()
            .add<QVPayPalTransaction>()
            .add<QVPayPalCurrencyAmount>()
            .add<QVPayPalPayer>()
            .add<QVPayPalAddress>()
            .add<QVPayPalPayerName>()
            .add<QVPayPalReceiver>()
            .add<QVAdditionalTransactionInfo>()
            .add<QVPayPalPaymentItemInfo>()
            .add<QVPayPalPaymentItem>()
            .add<QVPayPalAuctionInfo>()
            .add<QVPayPalSubscriptionInfo>()
            .add<QVPayPalSubscriptionTerms>()
            .add<QVPayPalGiftInfo>()
            .add<QVPayPalUserSelectedOptions>()
            .add<QVPayPalSurvey>()
            .add<QVSmartFolder>();
        auto built = builder.build();
        if (!built) {
            platform::logError(QStringLiteral("the store model is inconsistent: %1").arg(built.error().message));
            // The null is kept like a model would be: the build is not tried again and the error
            // is logged once.
            return std::shared_ptr<const store::Model>();
        }
        return built.value();
    }();
    return model;
}

} // namespace qv
