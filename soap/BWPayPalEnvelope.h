#pragma once
// The PayPal SOAP envelope: the request's SOAP form inside its "...Req" wrapper, with the
// RequesterCredentials header. Logs get the same envelope written with masked credentials.

#include "soap/paypal_types/PayPalDataTypes.h"

namespace bw::paypal {

// The whole envelope sent to PayPal. The credentials need a user name and a password.
QString soapRequestWithCredentials(const BWGeneratedObject& request, const PayPalUserIdPasswordType& credentials);
// The envelope for logs: written with the password and a non-empty signature as "...".
QString maskedSoapRequestWithCredentials(const BWGeneratedObject& request,
                                         const PayPalUserIdPasswordType& credentials);
// A copy of the credentials with the password and a non-empty signature replaced by "...".
std::shared_ptr<PayPalUserIdPasswordType> maskedCredentials(const PayPalUserIdPasswordType& credentials);
// The SOAP header alone.
QString soapHeaderForCredentials(const PayPalUserIdPasswordType& credentials);
// An envelope without header, wrapper and Version elements.
QString soapRequest(const BWGeneratedObject& request);
// The wrapper name: "TransactionSearchRequest" gives "TransactionSearchReq".
QString wrapperElementName(const QString& elementName);

} // namespace bw::paypal
