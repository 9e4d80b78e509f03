// Fuzzes the SOAP response parser over every response type. The first byte picks the type; the rest
// is the document. A parsed object is written back, so the writer sees arbitrary text too.
#include "soap/BWXMLParser.h"
#include "soap/BWXMLWriter.h"
#include "soap/paypal_types/PayPalOperationTypes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const BWTypeInfo* const types[] = {
        &PayPalTransactionSearchResponseType::staticType(), &PayPalGetTransactionDetailsResponseType::staticType(),
        &PayPalGetBalanceResponseType::staticType(),        &PayPalGetPalDetailsResponseType::staticType(),
        &PayPalRefundTransactionResponseType::staticType(), &PayPalMassPayResponseType::staticType(),
    };
    if (size < 1)
        return 0;
    const BWTypeInfo& type = *types[data[0] % std::size(types)];
    const QByteArray document(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const BWParseResult soap = bw::xml::parseSOAPResponse(type, document);
    if (soap.object)
        (void)bw::xml::soapXmlStringWithElementName(*soap.object, QString(), true);
    const BWParseResult plain = bw::xml::parseXMLDocument(type, document);
    if (plain.object)
        (void)bw::xml::xmlStringWithElementName(*plain.object, QString(), true);
    return 0;
}
