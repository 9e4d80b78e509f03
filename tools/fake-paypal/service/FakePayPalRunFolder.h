#pragma once
// What the program needs to talk to a fake service instead of PayPal, written into one folder:
//   test-ca.pem        the CA that issued the service's certificate (QUORVEL_PAYPAL_CA_FILE)
//   endpoint-key.der   a key pair made for this folder, owner-only (QUORVEL_ENDPOINT_KEY_FILE)
//   resources/         a copy of the program's resources whose quorvel.enc, enciphered for that
//                      key, names the service as the live and the sandbox endpoint
//   quorvel            with a program given: a hard link to it (a copy across file systems), with
//                      its helpers, so that it reads the resources above
// The program's own folder and the user's key are left alone.

#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>

namespace fakepaypal {

struct FakePayPalRunFolder {
    QString folder;

    QString caFile() const { return folder + QStringLiteral("/test-ca.pem"); }
    QString keyFile() const { return folder + QStringLiteral("/endpoint-key.der"); }
    QString resourceFolder() const { return folder + QStringLiteral("/resources"); }
    QString program() const { return folder + QStringLiteral("/quorvel"); }
    // The two variables a run of the program needs, added to `base`.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    // Writes the folder (made if missing). `programResources`: the program's resources folder;
    // `program`: its executable, or empty for none. An error text, empty on success.
    QString write(const QString& apiURL, const QByteArray& caPem, const QString& programResources,
                  const QString& program = QString()) const;
};

} // namespace fakepaypal
