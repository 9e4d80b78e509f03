<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>BWAppEngineConnector</name>
    <message>
        <source>Invalid address for path %1</source>
        <translation>Ungültige Adresse für den Pfad %1</translation>
    </message>
    <message>
        <source>Got status code %1 for path %2</source>
        <translation>Statuscode %1 für den Pfad %2 erhalten</translation>
    </message>
</context>
<context>
    <name>BWCSVParser</name>
    <message>
        <source>Unexpected character at position %1; the rest of the text was not read.</source>
        <translation>Unerwartetes Zeichen an Position %1; der restliche Text wurde nicht gelesen.</translation>
    </message>
    <message>
        <source>A quoted field starting at position %1 is not closed.</source>
        <translation>Ein Feld in Anführungszeichen ab Position %1 ist nicht abgeschlossen.</translation>
    </message>
</context>
<context>
    <name>BWJSONUnarchiver</name>
    <message>
        <source>The archive is larger than %1 bytes.</source>
        <translation>Das Archiv ist größer als %1 Byte.</translation>
    </message>
    <message>
        <source>The archive is not valid JSON: %1 at offset %2.</source>
        <translation>Das Archiv ist kein gültiges JSON: %1 an Position %2.</translation>
    </message>
    <message>
        <source>The archive does not hold a JSON object.</source>
        <translation>Das Archiv enthält kein JSON-Objekt.</translation>
    </message>
    <message>
        <source>A string entry holds another kind of value.</source>
        <translation>Ein Texteintrag enthält einen Wert anderer Art.</translation>
    </message>
    <message>
        <source>A number entry holds another kind of value.</source>
        <translation>Ein Zahleneintrag enthält einen Wert anderer Art.</translation>
    </message>
    <message>
        <source>A container or object entry is not a JSON object.</source>
        <translation>Ein Container- oder Objekteintrag ist kein JSON-Objekt.</translation>
    </message>
    <message>
        <source>The archive is nested too deeply.</source>
        <translation>Das Archiv ist zu tief verschachtelt.</translation>
    </message>
    <message>
        <source>An array or set entry has a key that is not an index.</source>
        <translation>Ein Listen- oder Mengeneintrag hat einen Schlüssel, der kein Index ist.</translation>
    </message>
    <message>
        <source>The archive holds an object of the unknown kind &quot;%1&quot;.</source>
        <translation>Das Archiv enthält ein Objekt der unbekannten Art „%1“.</translation>
    </message>
    <message>
        <source>An object of the kind &quot;%1&quot; could not be read.</source>
        <translation>Ein Objekt der Art „%1“ konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The entry &quot;%1&quot; is not a number.</source>
        <translation>Der Eintrag „%1“ ist keine Zahl.</translation>
    </message>
    <message>
        <source>The entry &quot;%1&quot; is not a 32-bit integer.</source>
        <translation>Der Eintrag „%1“ ist keine 32-Bit-Ganzzahl.</translation>
    </message>
    <message>
        <source>The entry &quot;%1&quot; is not a 64-bit integer.</source>
        <translation>Der Eintrag „%1“ ist keine 64-Bit-Ganzzahl.</translation>
    </message>
    <message>
        <source>The entry &quot;%1&quot; is out of range for a float.</source>
        <translation>Der Eintrag „%1“ liegt außerhalb des Wertebereichs einer Gleitkommazahl.</translation>
    </message>
</context>
<context>
    <name>BWMacAppStoreReviewRequester</name>
    <message>
        <source>Thank you for using %1!</source>
        <translation>Danke, dass Sie %1 verwenden!</translation>
    </message>
    <message>
        <source>If you’re happy with %1, how about writing a short review in the Mac App Store?</source>
        <translation>Wenn Sie mit %1 zufrieden sind, wie wäre es mit einer kurzen Bewertung im Mac App Store?</translation>
    </message>
</context>
<context>
    <name>BWPayPalConnector</name>
    <message>
        <source>The API credentials contain control characters; nothing was sent.</source>
        <translation>Die API-Zugangsdaten enthalten Steuerzeichen; es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>The PayPal endpoint must be an https address.</source>
        <translation>Der PayPal-Endpunkt muss eine https-Adresse sein.</translation>
    </message>
</context>
<context>
    <name>BWReviewRequestDialog</name>
    <message>
        <source>Write a Review</source>
        <translation>Bewertung schreiben</translation>
    </message>
    <message>
        <source>No, Thanks</source>
        <translation>Nein, danke</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Später erinnern</translation>
    </message>
</context>
<context>
    <name>BWURLSession</name>
    <message>
        <source>Unknown error while downloading data.</source>
        <translation>Unbekannter Fehler beim Herunterladen der Daten.</translation>
    </message>
    <message>
        <source>Timeout while downloading data.</source>
        <translation>Zeitüberschreitung beim Herunterladen der Daten.</translation>
    </message>
    <message>
        <source>The answer is larger than %1 bytes; it was not kept.</source>
        <translation>Die Antwort ist größer als %1 Byte; sie wurde verworfen.</translation>
    </message>
</context>
<context>
    <name>BWUpdater</name>
    <message>
        <source>Running from Disk Image</source>
        <translation>Start von einem Festplattenabbild</translation>
    </message>
    <message>
        <source>You are about to start %@ from a disk image. If you intend to use it regularly, we recommend that you copy the application to your hard drives &apos;Applications&apos; directory.</source>
        <translation>Sie starten %@ von einem Festplattenabbild. Wenn Sie das Programm regelmäßig verwenden möchten, empfehlen wir, es in den Ordner „Programme“ Ihrer Festplatte zu kopieren.</translation>
    </message>
    <message>
        <source>Copy and Restart</source>
        <translation>Kopieren und neu starten</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Fortfahren</translation>
    </message>
    <message>
        <source>Update Error</source>
        <translation>Fehler beim Aktualisieren</translation>
    </message>
    <message>
        <source>You do not have permission to write to the /Applications directory.</source>
        <translation>Sie haben keine Schreibrechte für den Ordner /Applications.</translation>
    </message>
    <message>
        <source>Check for new versions on launch?</source>
        <translation>Beim Start nach neuen Versionen suchen?</translation>
    </message>
    <message>
        <source>Would you like %@ to check for new versions on launch?</source>
        <translation>Soll %@ beim Start nach neuen Versionen suchen?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>An update is already running.</source>
        <translation>Es läuft bereits eine Aktualisierung.</translation>
    </message>
    <message>
        <source>An error occurred while downloading the update information. Please try again later.</source>
        <translation>Beim Laden der Update-Informationen ist ein Fehler aufgetreten. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Your Version of %@ is up to date.</source>
        <translation>Ihre Version von %@ ist aktuell.</translation>
    </message>
    <message>
        <source>%@ is currently the newest version available.</source>
        <translation>%@ ist derzeit die neueste verfügbare Version.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Install Update</source>
        <translation>Update installieren</translation>
    </message>
    <message>
        <source>Download Update</source>
        <translation>Update laden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Downloading update...</source>
        <translation>Update wird geladen…</translation>
    </message>
    <message>
        <source>downloaded.</source>
        <translation>geladen.</translation>
    </message>
    <message>
        <source>An error occurred while downloading the update. Please try again later.</source>
        <translation>Beim Laden des Updates ist ein Fehler aufgetreten. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Mounting update...</source>
        <translation>Update wird eingebunden…</translation>
    </message>
    <message>
        <source>An error occurred while mounting the update. Please try again later.</source>
        <translation>Beim Einbinden des Updates ist ein Fehler aufgetreten. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Ready to install</source>
        <translation>Bereit zur Installation</translation>
    </message>
    <message>
        <source>Install and Relaunch</source>
        <translation>Installieren und neu starten</translation>
    </message>
    <message>
        <source>Installing update...</source>
        <translation>Update wird installiert…</translation>
    </message>
    <message>
        <source>An error occurred while installing. Please try again later.</source>
        <translation>Bei der Installation ist ein Fehler aufgetreten. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>You do not have permission to write to the application&apos;s directory. Are you running off a disk image?</source>
        <translation>Sie haben keine Schreibrechte für den Ordner des Programms. Läuft es von einem Festplattenabbild?</translation>
    </message>
    <message>
        <source>A new version of %@ has been installed</source>
        <translation>Eine neue Version von %@ wurde installiert</translation>
    </message>
    <message>
        <source>%@ has been installed and will be ready to use next time %@ starts! Would you like to relaunch now?</source>
        <translation>%@ wurde installiert und steht beim nächsten Start von %@ bereit. Möchten Sie jetzt neu starten?</translation>
    </message>
    <message>
        <source>Relaunch Now</source>
        <translation>Jetzt neu starten</translation>
    </message>
    <message>
        <source>Relaunch Later</source>
        <translation>Später neu starten</translation>
    </message>
    <message>
        <source>Could not uncompress data.</source>
        <translation>Die Daten konnten nicht entpackt werden.</translation>
    </message>
    <message>
        <source>Got no releases from update feed.</source>
        <translation>Der Update-Feed enthielt keine Versionen.</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>Softwareaktualisierung</translation>
    </message>
    <message>
        <source>Release Notes:</source>
        <translation>Versionshinweise:</translation>
    </message>
    <message>
        <source>Skip This Version</source>
        <translation>Diese Version überspringen</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Später erinnern</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Nach Updates suchen…</translation>
    </message>
</context>
<context>
    <name>BWXMLNode</name>
    <message>
        <source>The XML document is too large.</source>
        <translation>Das XML-Dokument ist zu groß.</translation>
    </message>
    <message>
        <source>The XML document is empty.</source>
        <translation>Das XML-Dokument ist leer.</translation>
    </message>
    <message>
        <source>XML documents with a DOCTYPE are not accepted.</source>
        <translation>XML-Dokumente mit DOCTYPE werden nicht angenommen.</translation>
    </message>
    <message>
        <source>The XML document is not well-formed: %1</source>
        <translation>Das XML-Dokument ist nicht wohlgeformt: %1</translation>
    </message>
    <message>
        <source>Out of memory.</source>
        <translation>Nicht genügend Speicher.</translation>
    </message>
    <message>
        <source>The XPath query %1 is not valid.</source>
        <translation>Die XPath-Abfrage %1 ist ungültig.</translation>
    </message>
    <message>
        <source>The XPath query %1 gives no nodes.</source>
        <translation>Die XPath-Abfrage %1 liefert keine Knoten.</translation>
    </message>
</context>
<context>
    <name>BWXattrEditor</name>
    <message>
        <source>&quot;%1&quot; is not a name for a user attribute.</source>
        <translation>„%1“ ist kein Name für ein Benutzerattribut.</translation>
    </message>
    <message>
        <source>The value is longer than %1 bytes.</source>
        <translation>Der Wert ist länger als %1 Byte.</translation>
    </message>
    <message>
        <source>The value is empty.</source>
        <translation>Der Wert ist leer.</translation>
    </message>
    <message>
        <source>The value is not UTF-8 text.</source>
        <translation>Der Wert ist kein UTF-8-Text.</translation>
    </message>
</context>
<context>
    <name>Commands</name>
    <message>
        <source>&amp;Quorvel</source>
        <translation>&amp;Quorvel</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Transactions</source>
        <translation>&amp;Transaktionen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>About Quorvel</source>
        <translation>Über Quorvel</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>Remove Encryption from Database</source>
        <translation>Verschlüsselung der Datenbank entfernen</translation>
    </message>
    <message>
        <source>Quit Quorvel</source>
        <translation>Quorvel beenden</translation>
    </message>
    <message>
        <source>New Smart Folder…</source>
        <translation>Neuer intelligenter Ordner…</translation>
    </message>
    <message>
        <source>Smart Folder</source>
        <translation>Intelligenter Ordner</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Export as CSV…</source>
        <translation>Als CSV exportieren…</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Download Transactions…</source>
        <translation>Transaktionen laden…</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Laden</translation>
    </message>
    <message>
        <source>Refund…</source>
        <translation>Rückerstatten…</translation>
    </message>
    <message>
        <source>Refund</source>
        <translation>Rückerstatten</translation>
    </message>
    <message>
        <source>Send Money…</source>
        <translation>Geld senden…</translation>
    </message>
    <message>
        <source>Send Money</source>
        <translation>Geld senden</translation>
    </message>
    <message>
        <source>Send Mail</source>
        <translation>E-Mail schreiben</translation>
    </message>
    <message>
        <source>Mail</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Add to Address Book</source>
        <translation>Zum Adressbuch hinzufügen</translation>
    </message>
    <message>
        <source>Address Book</source>
        <translation>Adressbuch</translation>
    </message>
    <message>
        <source>Remove Transaction…</source>
        <translation>Transaktion entfernen…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Quorvel Website</source>
        <translation>Quorvel-Website</translation>
    </message>
    <message>
        <source>API Credentials Help</source>
        <translation>Hilfe zu API-Zugangsdaten</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Symbolleiste</translation>
    </message>
    <message>
        <source>exported by Quorvel</source>
        <translation>exportiert von Quorvel</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <source>The CSV file could not be written.</source>
        <translation>Die CSV-Datei konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Exporting transactions…</source>
        <translation>Transaktionen werden exportiert…</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>The file could not be written.</source>
        <translation>Die Datei konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Export as CSV</source>
        <translation>Als CSV exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>%1 %2 Feedback</source>
        <translation>Feedback zu %1 %2</translation>
    </message>
    <message>
        <source>ebay buyer ID: %1</source>
        <translation>eBay-Käufer-ID: %1</translation>
    </message>
    <message>
        <source>Make a folder that collects transactions by rules</source>
        <translation>Einen Ordner anlegen, der Transaktionen nach Regeln sammelt</translation>
    </message>
    <message>
        <source>Export the listed transactions as a CSV file</source>
        <translation>Die angezeigten Transaktionen als CSV-Datei exportieren</translation>
    </message>
    <message>
        <source>Download balances and transactions from PayPal</source>
        <translation>Kontostände und Transaktionen von PayPal laden</translation>
    </message>
    <message>
        <source>Refund the selected payment</source>
        <translation>Die ausgewählte Zahlung rückerstatten</translation>
    </message>
    <message>
        <source>Send money to one or more people</source>
        <translation>Geld an eine oder mehrere Personen senden</translation>
    </message>
    <message>
        <source>Write to the payers or receivers of the selected transactions</source>
        <translation>Den Zahlern oder Empfängern der ausgewählten Transaktionen schreiben</translation>
    </message>
    <message>
        <source>Add the payers of the selected transactions to the address book</source>
        <translation>Die Zahler der ausgewählten Transaktionen zum Adressbuch hinzufügen</translation>
    </message>
    <message>
        <source>Hide the selected transaction for good</source>
        <translation>Die ausgewählte Transaktion dauerhaft ausblenden</translation>
    </message>
    <message>
        <source>Show Intro Panel</source>
        <translation>Einführung zeigen</translation>
    </message>
    <message>
        <source>Delete All Transactions</source>
        <translation>Alle Transaktionen löschen</translation>
    </message>
    <message>
        <source>Save as XML…</source>
        <translation>Als XML speichern…</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Fehlersuche</translation>
    </message>
    <message>
        <source>Save as XML</source>
        <translation>Als XML speichern</translation>
    </message>
    <message>
        <source>XML files (*.xml)</source>
        <translation>XML-Dateien (*.xml)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>CredentialFields</name>
    <message>
        <source>you@example.com</source>
        <translation>sie@example.com</translation>
    </message>
    <message>
        <source>PayPal e-mail address</source>
        <translation>PayPal-E-Mail-Adresse</translation>
    </message>
    <message>
        <source>PayPal e-mail address:</source>
        <translation>PayPal-E-Mail-Adresse:</translation>
    </message>
    <message>
        <source>name_api1.example.com</source>
        <translation>name_api1.example.com</translation>
    </message>
    <message>
        <source>API user name</source>
        <translation>API-Benutzername</translation>
    </message>
    <message>
        <source>API password</source>
        <translation>API-Passwort</translation>
    </message>
    <message>
        <source>Signature</source>
        <translation>Signatur</translation>
    </message>
    <message>
        <source>Sandbox account (PayPal&apos;s test system)</source>
        <translation>Sandbox-Konto (Testsystem von PayPal)</translation>
    </message>
    <message>
        <source>API user name:</source>
        <translation>API-Benutzername:</translation>
    </message>
    <message>
        <source>API password:</source>
        <translation>API-Passwort:</translation>
    </message>
    <message>
        <source>Signature:</source>
        <translation>Signatur:</translation>
    </message>
</context>
<context>
    <name>CredentialKeychain</name>
    <message>
        <source>No Secret Service is available: credentials cannot be read or stored until the desktop&apos;s keyring (GNOME Keyring, KWallet) runs.</source>
        <translation>Kein Secret Service verfügbar: Zugangsdaten können erst gelesen oder gespeichert werden, wenn der Schlüsselbund der Arbeitsumgebung (GNOME Keyring, KWallet) läuft.</translation>
    </message>
    <message>
        <source>The keyring is locked: credentials cannot be read or stored until it is unlocked.</source>
        <translation>Der Schlüsselbund ist gesperrt: Zugangsdaten können erst gelesen oder gespeichert werden, wenn er entsperrt ist.</translation>
    </message>
    <message>
        <source>The credentials could not be stored in the keyring.</source>
        <translation>Die Zugangsdaten konnten nicht im Schlüsselbund gespeichert werden.</translation>
    </message>
</context>
<context>
    <name>CredentialRules</name>
    <message>
        <source>PayPal eMail Address</source>
        <translation>PayPal-E-Mail-Adresse</translation>
    </message>
    <message>
        <source>The eMail address you have entered may be wrong. Please make sure you entered it correctly.</source>
        <translation>Die eingegebene E-Mail-Adresse ist möglicherweise falsch. Bitte prüfen Sie, ob Sie sie richtig eingegeben haben.</translation>
    </message>
    <message>
        <source>API Username</source>
        <translation>API-Benutzername</translation>
    </message>
    <message>
        <source>The API username you have entered may be wrong. Please make sure you entered/copied it correctly.</source>
        <translation>Der eingegebene API-Benutzername ist möglicherweise falsch. Bitte prüfen Sie, ob Sie ihn richtig eingegeben bzw. kopiert haben.</translation>
    </message>
    <message>
        <source>API Password</source>
        <translation>API-Passwort</translation>
    </message>
    <message>
        <source>The API password you have entered may be wrong. Please make sure you entered/copied it correctly.</source>
        <translation>Das eingegebene API-Passwort ist möglicherweise falsch. Bitte prüfen Sie, ob Sie es richtig eingegeben bzw. kopiert haben.</translation>
    </message>
    <message>
        <source>Signature</source>
        <translation>Signatur</translation>
    </message>
    <message>
        <source>The signature you have entered may be wrong. Please make sure you entered/copied it correctly.</source>
        <translation>Die eingegebene Signatur ist möglicherweise falsch. Bitte prüfen Sie, ob Sie sie richtig eingegeben bzw. kopiert haben.</translation>
    </message>
</context>
<context>
    <name>DefaultSmartFolders</name>
    <message>
        <source>last 7 Days</source>
        <translation>Letzte 7 Tage</translation>
    </message>
    <message>
        <source>last 14 days</source>
        <translation>Letzte 14 Tage</translation>
    </message>
    <message>
        <source>last 30 Days</source>
        <translation>Letzte 30 Tage</translation>
    </message>
</context>
<context>
    <name>FileManagerSecurityExtensions</name>
    <message>
        <source>%1 could not be replaced: %2 is in the way.</source>
        <translation>%1 konnte nicht ersetzt werden: %2 ist im Weg.</translation>
    </message>
    <message>
        <source>%1 could not be moved to %2: %3</source>
        <translation>%1 konnte nicht nach %2 verschoben werden: %3</translation>
    </message>
    <message>
        <source>%1 could not be copied to %2: %3</source>
        <translation>%1 konnte nicht nach %2 kopiert werden: %3</translation>
    </message>
    <message>
        <source>%1 could not be moved aside: %2</source>
        <translation>%1 konnte nicht beiseitegelegt werden: %2</translation>
    </message>
    <message>
        <source>%1 could not be moved to the Trash.</source>
        <translation>%1 konnte nicht in den Papierkorb verschoben werden.</translation>
    </message>
    <message>
        <source>%1 could not be replaced.</source>
        <translation>%1 konnte nicht ersetzt werden.</translation>
    </message>
</context>
<context>
    <name>FilterBar</name>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Incoming</source>
        <translation>Eingehend</translation>
    </message>
    <message>
        <source>Outgoing</source>
        <translation>Ausgehend</translation>
    </message>
    <message>
        <source>Neutral</source>
        <translation>Neutral</translation>
    </message>
    <message>
        <source>Bills</source>
        <translation>Rechnungen</translation>
    </message>
    <message>
        <source>Search All</source>
        <translation>Alles durchsuchen</translation>
    </message>
    <message>
        <source>Payer</source>
        <translation>Zahler</translation>
    </message>
    <message>
        <source>Receiver</source>
        <translation>Empfänger</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Transaction ID</source>
        <translation>Transaktionscode</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Mitteilung</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Items</source>
        <translation>Artikel</translation>
    </message>
    <message>
        <source>Search in</source>
        <translation>Suchen in</translation>
    </message>
</context>
<context>
    <name>KeychainAvailability</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>No Secret Service is available</source>
        <translation>Kein Secret Service verfügbar</translation>
    </message>
    <message>
        <source>Quorvel keeps PayPal API credentials only in the desktop&apos;s keyring and cannot read or store them until it is available. Downloads, refunds and payments need them.

%1</source>
        <translation>Quorvel bewahrt PayPal-API-Zugangsdaten nur im Schlüsselbund der Arbeitsumgebung auf und kann sie erst lesen oder speichern, wenn dieser verfügbar ist. Downloads, Rückerstattungen und Zahlungen benötigen sie.

%1</translation>
    </message>
    <message>
        <source>The keyring is locked</source>
        <translation>Der Schlüsselbund ist gesperrt</translation>
    </message>
    <message>
        <source>Quorvel keeps PayPal API credentials only in the desktop&apos;s keyring and cannot read them while it is locked: until it is unlocked, the accounts are not listed and nothing is downloaded. Nothing stored is lost. Unlock the keyring, then choose “Download Transactions…”.

%1</source>
        <translation>Quorvel bewahrt PayPal-API-Zugangsdaten nur im Schlüsselbund der Arbeitsumgebung auf und kann sie nicht lesen, solange er gesperrt ist: Bis er entsperrt ist, werden die Konten nicht angezeigt und es wird nichts geladen. Gespeichertes geht nicht verloren. Entsperren Sie den Schlüsselbund und wählen Sie dann „Transaktionen laden…“.

%1</translation>
    </message>
</context>
<context>
    <name>Localizable</name>
    <message>
        <source>date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>international date</source>
        <translation>internationales Datum</translation>
    </message>
    <message>
        <source>date only</source>
        <translation>nur Datum</translation>
    </message>
    <message>
        <source>time only</source>
        <translation>nur Uhrzeit</translation>
    </message>
    <message>
        <source>date only localized</source>
        <translation>nur Datum (landesüblich)</translation>
    </message>
    <message>
        <source>time only localized</source>
        <translation>nur Uhrzeit (landesüblich)</translation>
    </message>
    <message>
        <source>date year</source>
        <translation>Datum Jahr</translation>
    </message>
    <message>
        <source>date quarter</source>
        <translation>Datum Quartal</translation>
    </message>
    <message>
        <source>date month</source>
        <translation>Datum Monat</translation>
    </message>
    <message>
        <source>date day</source>
        <translation>Datum Tag</translation>
    </message>
    <message>
        <source>date hour</source>
        <translation>Datum Stunde</translation>
    </message>
    <message>
        <source>date minute</source>
        <translation>Datum Minute</translation>
    </message>
    <message>
        <source>date second</source>
        <translation>Datum Sekunde</translation>
    </message>
    <message>
        <source>transaction id</source>
        <translation>Transaktionscode</translation>
    </message>
    <message>
        <source>parent transaction id</source>
        <translation>übergeordneter Transaktionscode</translation>
    </message>
    <message>
        <source>receipt id</source>
        <translation>Belegnummer</translation>
    </message>
    <message>
        <source>payment type</source>
        <translation>Zahlungsart</translation>
    </message>
    <message>
        <source>transaction type</source>
        <translation>Transaktionsart</translation>
    </message>
    <message>
        <source>payment status</source>
        <translation>Zahlungsstatus</translation>
    </message>
    <message>
        <source>pending reason</source>
        <translation>Grund für ausstehende Zahlung</translation>
    </message>
    <message>
        <source>status description</source>
        <translation>Statusbeschreibung</translation>
    </message>
    <message>
        <source>transaction type description</source>
        <translation>Beschreibung der Transaktionsart</translation>
    </message>
    <message>
        <source>net amount</source>
        <translation>Nettobetrag</translation>
    </message>
    <message>
        <source>gross amount</source>
        <translation>Bruttobetrag</translation>
    </message>
    <message>
        <source>fee amount</source>
        <translation>Gebühr</translation>
    </message>
    <message>
        <source>tax amount</source>
        <translation>Steuerbetrag</translation>
    </message>
    <message>
        <source>currency code</source>
        <translation>Währungscode</translation>
    </message>
    <message>
        <source>conversion settle amount</source>
        <translation>umgerechneter Betrag</translation>
    </message>
    <message>
        <source>conversion settle currency code</source>
        <translation>Währungscode nach Umrechnung</translation>
    </message>
    <message>
        <source>conversion exchange rate</source>
        <translation>Wechselkurs</translation>
    </message>
    <message>
        <source>reason code</source>
        <translation>Ursachencode</translation>
    </message>
    <message>
        <source>direction</source>
        <translation>Richtung</translation>
    </message>
    <message>
        <source>eBay transaction id</source>
        <translation>eBay-Transaktionscode</translation>
    </message>
    <message>
        <source>insurance</source>
        <translation>Versicherung</translation>
    </message>
    <message>
        <source>shipping</source>
        <translation>Versand</translation>
    </message>
    <message>
        <source>ship handling</source>
        <translation>Bearbeitungsgebühr</translation>
    </message>
    <message>
        <source>ship discount</source>
        <translation>Versandrabatt</translation>
    </message>
    <message>
        <source>protection eligibility</source>
        <translation>Verkäuferschutz</translation>
    </message>
    <message>
        <source>subject</source>
        <translation>Betreff</translation>
    </message>
    <message>
        <source>payer email</source>
        <translation>E-Mail des Zahlers</translation>
    </message>
    <message>
        <source>payer business</source>
        <translation>Firma des Zahlers</translation>
    </message>
    <message>
        <source>payer ID</source>
        <translation>Zahler-ID</translation>
    </message>
    <message>
        <source>payer status</source>
        <translation>Status des Zahlers</translation>
    </message>
    <message>
        <source>payer contact phone</source>
        <translation>Telefon des Zahlers</translation>
    </message>
    <message>
        <source>address name</source>
        <translation>Name der Adresse</translation>
    </message>
    <message>
        <source>street 1</source>
        <translation>Straße 1</translation>
    </message>
    <message>
        <source>street 2</source>
        <translation>Straße 2</translation>
    </message>
    <message>
        <source>city</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>postal code</source>
        <translation>Postleitzahl</translation>
    </message>
    <message>
        <source>state or province</source>
        <translation>Bundesland oder Provinz</translation>
    </message>
    <message>
        <source>country code</source>
        <translation>Ländercode</translation>
    </message>
    <message>
        <source>country</source>
        <translation>Land</translation>
    </message>
    <message>
        <source>phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>address owner</source>
        <translation>Inhaber der Adresse</translation>
    </message>
    <message>
        <source>address status</source>
        <translation>Status der Adresse</translation>
    </message>
    <message>
        <source>external address id</source>
        <translation>externe Adress-ID</translation>
    </message>
    <message>
        <source>intl name</source>
        <translation>internationaler Name</translation>
    </message>
    <message>
        <source>intl state and city</source>
        <translation>internationales Bundesland und Ort</translation>
    </message>
    <message>
        <source>intl street</source>
        <translation>internationale Straße</translation>
    </message>
    <message>
        <source>salutation</source>
        <translation>Anrede</translation>
    </message>
    <message>
        <source>first name</source>
        <translation>Vorname</translation>
    </message>
    <message>
        <source>middle name</source>
        <translation>zweiter Vorname</translation>
    </message>
    <message>
        <source>last name</source>
        <translation>Nachname</translation>
    </message>
    <message>
        <source>suffix</source>
        <translation>Namenszusatz</translation>
    </message>
    <message>
        <source>short name</source>
        <translation>Kurzname</translation>
    </message>
    <message>
        <source>receiver used email</source>
        <translation>vom Empfänger verwendete E-Mail</translation>
    </message>
    <message>
        <source>receiver primary email</source>
        <translation>primäre E-Mail des Empfängers</translation>
    </message>
    <message>
        <source>note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>memo</source>
        <translation>Mitteilung</translation>
    </message>
    <message>
        <source>invoice ID</source>
        <translation>Rechnungsnummer</translation>
    </message>
    <message>
        <source>quantity of item</source>
        <translation>Anzahl des Artikels</translation>
    </message>
    <message>
        <source>name of item</source>
        <translation>Name des Artikels</translation>
    </message>
    <message>
        <source>number/ID of item</source>
        <translation>Nummer/ID des Artikels</translation>
    </message>
    <message>
        <source>sales tax of item</source>
        <translation>Umsatzsteuer des Artikels</translation>
    </message>
    <message>
        <source>amount of item</source>
        <translation>Betrag des Artikels</translation>
    </message>
    <message>
        <source>shipping amount of item</source>
        <translation>Versandkosten des Artikels</translation>
    </message>
    <message>
        <source>handling amount of item</source>
        <translation>Bearbeitungsgebühr des Artikels</translation>
    </message>
    <message>
        <source>options of item</source>
        <translation>Optionen des Artikels</translation>
    </message>
    <message>
        <source>eBay item transaction id</source>
        <translation>eBay-Artikeltransaktionscode</translation>
    </message>
    <message>
        <source>ebay buyer ID</source>
        <translation>eBay-Käufer-ID</translation>
    </message>
    <message>
        <source>auction closing date</source>
        <translation>Auktionsende</translation>
    </message>
    <message>
        <source>multi item</source>
        <translation>mehrere Artikel</translation>
    </message>
    <message>
        <source>gift message</source>
        <translation>Geschenknachricht</translation>
    </message>
    <message>
        <source>gift receipt</source>
        <translation>Geschenkbeleg</translation>
    </message>
    <message>
        <source>gift wrap name</source>
        <translation>Geschenkverpackung</translation>
    </message>
    <message>
        <source>gift wrap amount</source>
        <translation>Betrag der Geschenkverpackung</translation>
    </message>
    <message>
        <source>insurance option selected</source>
        <translation>Versicherung gewählt</translation>
    </message>
    <message>
        <source>shipping calculation mode</source>
        <translation>Berechnung der Versandkosten</translation>
    </message>
    <message>
        <source>shipping option is default</source>
        <translation>Versandoption ist Standard</translation>
    </message>
    <message>
        <source>shipping option name</source>
        <translation>Name der Versandoption</translation>
    </message>
    <message>
        <source>shipping option amount</source>
        <translation>Betrag der Versandoption</translation>
    </message>
    <message>
        <source>Australian Dollar</source>
        <translation>Australischer Dollar</translation>
    </message>
    <message>
        <source>Brazilian Real</source>
        <translation>Brasilianischer Real</translation>
    </message>
    <message>
        <source>Canadian Dollar</source>
        <translation>Kanadischer Dollar</translation>
    </message>
    <message>
        <source>Swiss Franc</source>
        <translation>Schweizer Franken</translation>
    </message>
    <message>
        <source>Czech Koruna</source>
        <translation>Tschechische Krone</translation>
    </message>
    <message>
        <source>Danish Krone</source>
        <translation>Dänische Krone</translation>
    </message>
    <message>
        <source>Euro</source>
        <translation>Euro</translation>
    </message>
    <message>
        <source>Pound Sterling</source>
        <translation>Pfund Sterling</translation>
    </message>
    <message>
        <source>Hong Kong Dollar</source>
        <translation>Hongkong-Dollar</translation>
    </message>
    <message>
        <source>Hungarian Forint</source>
        <translation>Ungarischer Forint</translation>
    </message>
    <message>
        <source>Israeli New Shequel</source>
        <translation>Israelischer Neuer Schekel</translation>
    </message>
    <message>
        <source>Japanese Yen</source>
        <translation>Japanischer Yen</translation>
    </message>
    <message>
        <source>Mexican Peso</source>
        <translation>Mexikanischer Peso</translation>
    </message>
    <message>
        <source>Malaysian Ringgit</source>
        <translation>Malaysischer Ringgit</translation>
    </message>
    <message>
        <source>Norwegian Krone</source>
        <translation>Norwegische Krone</translation>
    </message>
    <message>
        <source>New Zealand Dollar</source>
        <translation>Neuseeland-Dollar</translation>
    </message>
    <message>
        <source>Philippine Peso</source>
        <translation>Philippinischer Peso</translation>
    </message>
    <message>
        <source>Polish Zloty</source>
        <translation>Polnischer Złoty</translation>
    </message>
    <message>
        <source>Russian Ruble</source>
        <translation>Russischer Rubel</translation>
    </message>
    <message>
        <source>Swedish Krona</source>
        <translation>Schwedische Krone</translation>
    </message>
    <message>
        <source>Singapore Dollar</source>
        <translation>Singapur-Dollar</translation>
    </message>
    <message>
        <source>Taiwan New Dollar</source>
        <translation>Neuer Taiwan-Dollar</translation>
    </message>
    <message>
        <source>Thai Baht</source>
        <translation>Thailändischer Baht</translation>
    </message>
    <message>
        <source>Turkish Lira</source>
        <translation>Türkische Lira</translation>
    </message>
    <message>
        <source>U.S. Dollar</source>
        <translation>US-Dollar</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine Angabe</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Abgeschlossen</translation>
    </message>
    <message>
        <source>Completed-Funds-Held</source>
        <translation>Abgeschlossen (Betrag einbehalten)</translation>
    </message>
    <message>
        <source>Cleared</source>
        <translation>Gutgeschrieben</translation>
    </message>
    <message>
        <source>Uncleared</source>
        <translation>Nicht gutgeschrieben</translation>
    </message>
    <message>
        <source>Pending</source>
        <translation>Ausstehend</translation>
    </message>
    <message>
        <source>Pending (address)</source>
        <translation>Ausstehend (Adresse)</translation>
    </message>
    <message>
        <source>Pending (authorization)</source>
        <translation>Ausstehend (Autorisierung)</translation>
    </message>
    <message>
        <source>Pending (echeck)</source>
        <translation>Ausstehend (eCheck)</translation>
    </message>
    <message>
        <source>Pending (intl)</source>
        <translation>Ausstehend (international)</translation>
    </message>
    <message>
        <source>Pending (multi-currency)</source>
        <translation>Ausstehend (Fremdwährung)</translation>
    </message>
    <message>
        <source>Pending (order)</source>
        <translation>Ausstehend (Bestellung)</translation>
    </message>
    <message>
        <source>Pending (paymentreview)</source>
        <translation>Ausstehend (Zahlungsprüfung)</translation>
    </message>
    <message>
        <source>Pending (unilateral)</source>
        <translation>Ausstehend (Empfänger nicht registriert)</translation>
    </message>
    <message>
        <source>Pending (upgrade)</source>
        <translation>Ausstehend (Kontoupgrade)</translation>
    </message>
    <message>
        <source>Pending (verify)</source>
        <translation>Ausstehend (Konto nicht verifiziert)</translation>
    </message>
    <message>
        <source>Pending (other)</source>
        <translation>Ausstehend (sonstiges)</translation>
    </message>
    <message>
        <source>In-Progress</source>
        <translation>In Bearbeitung</translation>
    </message>
    <message>
        <source>Processed</source>
        <translation>Verarbeitet</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Erstellt</translation>
    </message>
    <message>
        <source>Paid</source>
        <translation>Bezahlt</translation>
    </message>
    <message>
        <source>Placed</source>
        <translation>Platziert</translation>
    </message>
    <message>
        <source>Held</source>
        <translation>Einbehalten</translation>
    </message>
    <message>
        <source>Unclaimed</source>
        <translation>Nicht angenommen</translation>
    </message>
    <message>
        <source>Returned</source>
        <translation>Zurückgesandt</translation>
    </message>
    <message>
        <source>Removed</source>
        <translation>Entfernt</translation>
    </message>
    <message>
        <source>Denied</source>
        <translation>Abgelehnt</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Expired</source>
        <translation>Abgelaufen</translation>
    </message>
    <message>
        <source>Voided</source>
        <translation>Storniert</translation>
    </message>
    <message>
        <source>Canceled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Canceled-Reversal</source>
        <translation>Rückbuchung aufgehoben</translation>
    </message>
    <message>
        <source>Refunded</source>
        <translation>Rückerstattet</translation>
    </message>
    <message>
        <source>Partially-Refunded</source>
        <translation>Teilweise rückerstattet</translation>
    </message>
    <message>
        <source>Partially Refunded</source>
        <translation>Teilweise rückerstattet</translation>
    </message>
    <message>
        <source>Reversed</source>
        <translation>Rückgebucht</translation>
    </message>
    <message>
        <source>Payment</source>
        <translation>Zahlung</translation>
    </message>
    <message>
        <source>Refund</source>
        <translation>Rückerstattung</translation>
    </message>
    <message>
        <source>Transfer</source>
        <translation>Überweisung</translation>
    </message>
    <message>
        <source>Bill</source>
        <translation>Rechnung</translation>
    </message>
    <message>
        <source>Donation</source>
        <translation>Spende</translation>
    </message>
    <message>
        <source>Fee</source>
        <translation>Gebühr</translation>
    </message>
    <message>
        <source>Currency Conversion</source>
        <translation>Währungsumrechnung</translation>
    </message>
    <message>
        <source>Authorization</source>
        <translation>Autorisierung</translation>
    </message>
    <message>
        <source>Reversal</source>
        <translation>Rückbuchung</translation>
    </message>
    <message>
        <source>Shipping</source>
        <translation>Versand</translation>
    </message>
    <message>
        <source>Subscription Creation</source>
        <translation>Abonnement abgeschlossen</translation>
    </message>
    <message>
        <source>Subscription Cancellation</source>
        <translation>Abonnement gekündigt</translation>
    </message>
    <message>
        <source>Subscription Payment</source>
        <translation>Abonnementzahlung</translation>
    </message>
    <message>
        <source>Cart</source>
        <translation>Warenkorb</translation>
    </message>
    <message>
        <source>Express-Checkout</source>
        <translation>Express-Kaufabwicklung</translation>
    </message>
    <message>
        <source>Web-Accept</source>
        <translation>Website-Zahlung</translation>
    </message>
    <message>
        <source>Merchant Payment</source>
        <translation>Händlerzahlung</translation>
    </message>
    <message>
        <source>Send-Money (instant)</source>
        <translation>Geld gesendet (sofort)</translation>
    </message>
    <message>
        <source>Send-Money (echeck)</source>
        <translation>Geld gesendet (eCheck)</translation>
    </message>
    <message>
        <source>Send-Money (none)</source>
        <translation>Geld gesendet</translation>
    </message>
    <message>
        <source>verified</source>
        <translation>verifiziert</translation>
    </message>
    <message>
        <source>unverified</source>
        <translation>nicht verifiziert</translation>
    </message>
    <message>
        <source>Confirmed</source>
        <translation>bestätigt</translation>
    </message>
    <message>
        <source>Unconfirmed</source>
        <translation>nicht bestätigt</translation>
    </message>
    <message>
        <source>%lu items</source>
        <translation>%lu Artikel</translation>
    </message>
    <message>
        <source>1 item</source>
        <translation>1 Artikel</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Write a note about this transaction.</source>
        <translation>Schreiben Sie eine Notiz zu dieser Transaktion.</translation>
    </message>
    <message>
        <source>Select a transaction to write a note about it.</source>
        <translation>Wählen Sie eine Transaktion, um eine Notiz dazu zu schreiben.</translation>
    </message>
    <message>
        <source>Typing</source>
        <translation>Eingabe</translation>
    </message>
    <message>
        <source>Delete Smart Folder</source>
        <translation>Intelligenten Ordner löschen</translation>
    </message>
    <message>
        <source>Delete Smart Folders</source>
        <translation>Intelligente Ordner löschen</translation>
    </message>
</context>
<context>
    <name>QMessageBox</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Do not show this message again</source>
        <translation>Diese Meldung nicht mehr anzeigen</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Quorvel Exported</source>
        <translation>Aus Quorvel exportiert</translation>
    </message>
    <message>
        <source>Could not save changes while quitting. Quit anyway?</source>
        <translation>Die Änderungen konnten beim Beenden nicht gesichert werden. Trotzdem beenden?</translation>
    </message>
    <message>
        <source>Quit anyway</source>
        <translation>Trotzdem beenden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Quorvel cannot start</source>
        <translation>Quorvel kann nicht starten</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Quorvel is already running!</source>
        <translation>Quorvel läuft bereits!</translation>
    </message>
    <message>
        <source>Another copy of Quorvel is already running. This is not supported.</source>
        <translation>Eine andere Kopie von Quorvel läuft bereits. Das wird nicht unterstützt.</translation>
    </message>
</context>
<context>
    <name>QVAccountListModel</name>
    <message>
        <source>No e-mail address</source>
        <translation>Keine E-Mail-Adresse</translation>
    </message>
</context>
<context>
    <name>QVAccountPredicateEditorRowTemplate</name>
    <message>
        <source>Deleted Account</source>
        <translation>Gelöschtes Konto</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>is</source>
        <translation>ist</translation>
    </message>
    <message>
        <source>is not</source>
        <translation>ist nicht</translation>
    </message>
</context>
<context>
    <name>QVAccountsEditor</name>
    <message>
        <source>new-account@example.com</source>
        <translation>neues-konto@example.com</translation>
    </message>
    <message>
        <source>Rename Account</source>
        <translation>Konto umbenennen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>API Username changed</source>
        <translation>API-Benutzername geändert</translation>
    </message>
    <message>
        <source>The API username of account &apos;%@&apos; changed. All transactions of that account will be removed from Quorvel&apos;s database.</source>
        <translation>Der API-Benutzername des Kontos „%@“ wurde geändert. Alle Transaktionen dieses Kontos werden aus der Datenbank von Quorvel entfernt.</translation>
    </message>
    <message>
        <source>Do you really want to delete this account?</source>
        <translation>Möchten Sie dieses Konto wirklich löschen?</translation>
    </message>
    <message>
        <source>This cannot be undone.</source>
        <translation>Dies kann nicht rückgängig gemacht werden.</translation>
    </message>
</context>
<context>
    <name>QVAddAccountWindowController</name>
    <message>
        <source>Add Account</source>
        <translation>Konto hinzufügen</translation>
    </message>
    <message>
        <source>Delete Credentials</source>
        <translation>Zugangsdaten löschen</translation>
    </message>
    <message>
        <source>you@example.com</source>
        <translation>sie@example.com</translation>
    </message>
    <message>
        <source>PayPal e-mail address</source>
        <translation>PayPal-E-Mail-Adresse</translation>
    </message>
    <message>
        <source>PayPal e-mail address:</source>
        <translation>PayPal-E-Mail-Adresse:</translation>
    </message>
    <message>
        <source>Credentials without an account</source>
        <translation>Zugangsdaten ohne Konto</translation>
    </message>
    <message>
        <source>Your keyring holds PayPal API credentials that belong to no account of this database.</source>
        <translation>Ihr Schlüsselbund enthält PayPal-API-Zugangsdaten, die zu keinem Konto dieser Datenbank gehören.</translation>
    </message>
    <message>
        <source>Your keyring holds PayPal API credentials for the API user name “%1” that belong to no account of this database.</source>
        <translation>Ihr Schlüsselbund enthält PayPal-API-Zugangsdaten für den API-Benutzernamen „%1“, die zu keinem Konto dieser Datenbank gehören.</translation>
    </message>
    <message>
        <source>Add an account for them to download its transactions again, or delete the credentials from the keyring.</source>
        <translation>Fügen Sie ein Konto für sie hinzu, um dessen Transaktionen wieder zu laden, oder löschen Sie die Zugangsdaten aus dem Schlüsselbund.</translation>
    </message>
</context>
<context>
    <name>QVAddCredentialsWindowController</name>
    <message>
        <source>Add Credentials</source>
        <translation>Zugangsdaten hinzufügen</translation>
    </message>
    <message>
        <source>Delete Account</source>
        <translation>Konto löschen</translation>
    </message>
    <message>
        <source>Account without credentials</source>
        <translation>Konto ohne Zugangsdaten</translation>
    </message>
    <message>
        <source>without a name</source>
        <translation>ohne Namen</translation>
    </message>
    <message>
        <source>The account %1 has no PayPal API credentials in your keyring, so its transactions cannot be downloaded. Enter its credentials, or delete the account.</source>
        <translation>Für das Konto %1 liegen keine PayPal-API-Zugangsdaten in Ihrem Schlüsselbund, daher können seine Transaktionen nicht geladen werden. Geben Sie die Zugangsdaten ein oder löschen Sie das Konto.</translation>
    </message>
    <message>
        <source>“%1”</source>
        <comment>an account&apos;s name in quotation marks</comment>
        <translation>„%1“</translation>
    </message>
</context>
<context>
    <name>QVAgreementPanelController</name>
    <message>
        <source>Agree</source>
        <translation>Zustimmen</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Ablehnen</translation>
    </message>
    <message>
        <source>Save…</source>
        <translation>Speichern…</translation>
    </message>
    <message>
        <source>Quorvel User Agreement</source>
        <translation>Nutzungsvereinbarung für Quorvel</translation>
    </message>
    <message>
        <source>Please read the user agreement. Quorvel can be used once you agree to it.</source>
        <translation>Bitte lesen Sie die Nutzungsvereinbarung. Sobald Sie ihr zustimmen, können Sie Quorvel verwenden.</translation>
    </message>
    <message>
        <source>The user agreement is missing</source>
        <translation>Die Nutzungsvereinbarung fehlt</translation>
    </message>
    <message>
        <source>Quorvel cannot start without its user agreement, which could not be read from “%@”. Please install Quorvel again.</source>
        <translation>Quorvel kann ohne seine Nutzungsvereinbarung nicht starten, die aus „%@“ nicht gelesen werden konnte. Bitte installieren Sie Quorvel erneut.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Save Agreement</source>
        <translation>Vereinbarung speichern</translation>
    </message>
    <message>
        <source>HTML documents (*.html)</source>
        <translation>HTML-Dokumente (*.html)</translation>
    </message>
    <message>
        <source>License.html</source>
        <translation>Lizenz.html</translation>
    </message>
    <message>
        <source>The agreement could not be saved</source>
        <translation>Die Vereinbarung konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>QVCSVExport</name>
    <message>
        <source>The CSV file could not be written because it is not open for writing.</source>
        <translation>Die CSV-Datei konnte nicht geschrieben werden, weil sie nicht zum Schreiben geöffnet ist.</translation>
    </message>
    <message>
        <source>The CSV file could not be written.</source>
        <translation>Die CSV-Datei konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The CSV file could not be written: %1</source>
        <translation>Die CSV-Datei konnte nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>The CSV file &quot;%1&quot; could not be created: %2</source>
        <translation>Die CSV-Datei „%1“ konnte nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>The CSV file &quot;%1&quot; could not be written: %2</source>
        <translation>Die CSV-Datei „%1“ konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>The CSV file &quot;%1&quot; was not written: transactions could not be read from the database: %2</source>
        <translation>Die CSV-Datei „%1“ wurde nicht geschrieben: Transaktionen konnten nicht aus der Datenbank gelesen werden: %2</translation>
    </message>
</context>
<context>
    <name>QVCSVPropertyChooserWindowController</name>
    <message>
        <source>Export as CSV</source>
        <translation>Als CSV exportieren</translation>
    </message>
</context>
<context>
    <name>QVCredentialsExplanationWindowController</name>
    <message>
        <source>PayPal API Credentials</source>
        <translation>PayPal-API-Zugangsdaten</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Where your API credentials come from</source>
        <translation>Woher Ihre API-Zugangsdaten stammen</translation>
    </message>
</context>
<context>
    <name>QVDownloadFailure</name>
    <message>
        <source>PayPal answered the same transactions again instead of older ones</source>
        <translation>PayPal hat dieselben Transaktionen erneut statt älterer geliefert</translation>
    </message>
    <message>
        <source>PayPal listed %1 of the transactions of %2 and may hold more of that second</source>
        <translation>PayPal hat %1 der Transaktionen vom %2 aufgelistet und hat zu dieser Sekunde womöglich weitere</translation>
    </message>
    <message>
        <source>The last download from %1 is incomplete: %2. Nothing stored was lost; the next download tries again.</source>
        <translation>Der letzte Download von %1 ist unvollständig: %2. Gespeichertes ging nicht verloren; der nächste Download versucht es erneut.</translation>
    </message>
    <message>
        <source>PayPal could not be reached</source>
        <translation>PayPal war nicht erreichbar</translation>
    </message>
    <message>
        <source>PayPal did not answer in time</source>
        <translation>PayPal hat nicht rechtzeitig geantwortet</translation>
    </message>
    <message>
        <source>PayPal answered with an error (HTTP %1)</source>
        <translation>PayPal hat mit einem Fehler geantwortet (HTTP %1)</translation>
    </message>
    <message>
        <source>PayPal&apos;s answer could not be read</source>
        <translation>Die Antwort von PayPal konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>PayPal refused the request</source>
        <translation>PayPal hat die Anfrage abgelehnt</translation>
    </message>
    <message>
        <source>PayPal refused the request: %1</source>
        <translation>PayPal hat die Anfrage abgelehnt: %1</translation>
    </message>
    <message>
        <source>The last download from %1 failed: %2. Nothing stored was lost; try again later.</source>
        <translation>Der letzte Download von %1 ist fehlgeschlagen: %2. Gespeichertes ging nicht verloren; versuchen Sie es später erneut.</translation>
    </message>
</context>
<context>
    <name>QVDownloadRange</name>
    <message>
        <source>Since the last download</source>
        <translation>Seit dem letzten Download</translation>
    </message>
    <message>
        <source>Last day</source>
        <translation>Letzter Tag</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>Letzte Woche</translation>
    </message>
    <message>
        <source>Last 31 days</source>
        <translation>Letzte 31 Tage</translation>
    </message>
    <message>
        <source>Last 365 days</source>
        <translation>Letzte 365 Tage</translation>
    </message>
    <message>
        <source>All transactions</source>
        <translation>Alle Transaktionen</translation>
    </message>
    <message>
        <source>Between two dates</source>
        <translation>Zwischen zwei Daten</translation>
    </message>
    <message>
        <source>Quorvel will download all transactions available. This may take a long time.</source>
        <translation>Quorvel lädt alle verfügbaren Transaktionen. Das kann lange dauern.</translation>
    </message>
    <message>
        <source>Quorvel will download all transactions that are younger than one day.</source>
        <translation>Quorvel lädt alle Transaktionen, die jünger als ein Tag sind.</translation>
    </message>
    <message>
        <source>Quorvel will download all transactions that are younger than one week.</source>
        <translation>Quorvel lädt alle Transaktionen, die jünger als eine Woche sind.</translation>
    </message>
    <message>
        <source>Quorvel will download all transactions that are younger than one month.</source>
        <translation>Quorvel lädt alle Transaktionen, die jünger als ein Monat sind.</translation>
    </message>
    <message>
        <source>Quorvel will download all transactions that are younger than one year.</source>
        <translation>Quorvel lädt alle Transaktionen, die jünger als ein Jahr sind.</translation>
    </message>
    <message>
        <source>Quorvel will download all transactions that occurred between the dates below.</source>
        <translation>Quorvel lädt alle Transaktionen zwischen den unten angegebenen Daten.</translation>
    </message>
    <message>
        <source>Quorvel will download all transactions since the last download.</source>
        <translation>Quorvel lädt alle Transaktionen seit dem letzten Download.</translation>
    </message>
</context>
<context>
    <name>QVExampleDatabase</name>
    <message>
        <source>The example database could not be read (line %1): %2</source>
        <translation>Die Beispieldatenbank konnte nicht gelesen werden (Zeile %1): %2</translation>
    </message>
    <message>
        <source>The example database &quot;%1&quot; cannot be read: %2</source>
        <translation>Die Beispieldatenbank „%1“ kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The example database &quot;%1&quot; cannot be replaced.</source>
        <translation>Die Beispieldatenbank „%1“ kann nicht ersetzt werden.</translation>
    </message>
</context>
<context>
    <name>QVGenericPayPalOperation</name>
    <message>
        <source>generic name (%1)</source>
        <translation>allgemeiner Name (%1)</translation>
    </message>
    <message>
        <source>generic description (%1)</source>
        <translation>allgemeine Beschreibung (%1)</translation>
    </message>
</context>
<context>
    <name>QVGetPayPalBalanceOperation</name>
    <message>
        <source>Getting PayPal Account Balance</source>
        <translation>PayPal-Kontostand wird abgerufen</translation>
    </message>
</context>
<context>
    <name>QVKeychainAccess</name>
    <message>
        <source>Error while accessing the Keychain: %1</source>
        <translation>Fehler beim Zugriff auf den Schlüsselbund: %1</translation>
    </message>
</context>
<context>
    <name>QVLegacyDatabase</name>
    <message>
        <source>Could not move “%1” to “%2”: %3</source>
        <translation>„%1“ konnte nicht nach „%2“ verschoben werden: %3</translation>
    </message>
    <message>
        <source>Encryption could not be removed</source>
        <translation>Die Verschlüsselung konnte nicht entfernt werden</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Please make sure you entered the correct password</source>
        <translation>Bitte prüfen Sie, ob Sie das richtige Passwort eingegeben haben</translation>
    </message>
    <message>
        <source>Cannot access protected database</source>
        <translation>Kein Zugriff auf die geschützte Datenbank</translation>
    </message>
    <message>
        <source>Remove Encryption</source>
        <translation>Verschlüsselung entfernen</translation>
    </message>
    <message>
        <source>Do you really want to remove encryption? This can not be undone.</source>
        <translation>Möchten Sie die Verschlüsselung wirklich entfernen? Dies kann nicht rückgängig gemacht werden.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>There is no database at “%1”.</source>
        <translation>Unter „%1“ gibt es keine Datenbank.</translation>
    </message>
    <message>
        <source>The database image cannot be renamed: “%1” exists already.</source>
        <translation>Das Datenbankabbild kann nicht umbenannt werden: „%1“ existiert bereits.</translation>
    </message>
    <message>
        <source>Encryption feature removed</source>
        <translation>Verschlüsselung nicht mehr unterstützt</translation>
    </message>
    <message>
        <source>Quorvel is currently configured to use an encrypted database. This feature is no longer supported. Quorvel will now decrypt your database and restart itself afterwards.</source>
        <translation>Quorvel ist derzeit für eine verschlüsselte Datenbank eingerichtet. Diese Funktion wird nicht mehr unterstützt. Quorvel entschlüsselt jetzt Ihre Datenbank und startet danach neu.</translation>
    </message>
</context>
<context>
    <name>QVMassPayFees</name>
    <message>
        <source>cannot estimate fees for this currency.</source>
        <translation>Für diese Währung können die Gebühren nicht geschätzt werden.</translation>
    </message>
    <message>
        <source>fee estimate: %1</source>
        <translation>geschätzte Gebühr: %1</translation>
    </message>
</context>
<context>
    <name>QVMoneyAmountInput</name>
    <message>
        <source>Please enter an amount.</source>
        <translation>Bitte geben Sie einen Betrag ein.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an amount.</source>
        <translation>„%1“ ist kein Betrag.</translation>
    </message>
    <message>
        <source>Please type the amount without a currency symbol; it is in %1.</source>
        <translation>Bitte geben Sie den Betrag ohne Währungssymbol ein; er ist in %1.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an amount: digits are grouped in the wrong place. Amounts are read like %2.</source>
        <translation>„%1“ ist kein Betrag: Die Ziffern sind an der falschen Stelle gruppiert. Beträge werden wie %2 gelesen.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an amount: it has too many digits.</source>
        <translation>„%1“ ist kein Betrag: Er hat zu viele Ziffern.</translation>
    </message>
    <message>
        <source>The amount must not be negative.</source>
        <translation>Der Betrag darf nicht negativ sein.</translation>
    </message>
    <message>
        <source>The amount must be more than zero.</source>
        <translation>Der Betrag muss größer als null sein.</translation>
    </message>
    <message>
        <source>Amounts in %1 have no decimals.</source>
        <translation>Beträge in %1 haben keine Nachkommastellen.</translation>
    </message>
    <message>
        <source>Amounts in %1 have at most %2 decimals.</source>
        <translation>Beträge in %1 haben höchstens %2 Nachkommastellen.</translation>
    </message>
</context>
<context>
    <name>QVOpeningDatabaseWindowController</name>
    <message>
        <source>Quorvel</source>
        <translation>Quorvel</translation>
    </message>
    <message>
        <source>Loading Database...</source>
        <translation>Datenbank wird geladen…</translation>
    </message>
    <message>
        <source>Migrating Database...</source>
        <translation>Datenbank wird umgewandelt…</translation>
    </message>
</context>
<context>
    <name>QVPasswordDialogController</name>
    <message>
        <source>Protected Database</source>
        <translation>Geschützte Datenbank</translation>
    </message>
    <message>
        <source>Quorvel&apos;s database is protected by a password.</source>
        <translation>Die Datenbank von Quorvel ist durch ein Passwort geschützt.</translation>
    </message>
    <message>
        <source>Enter the password to open it. Quorvel then removes the encryption and keeps the database as a normal file.</source>
        <translation>Geben Sie das Passwort ein, um sie zu öffnen. Quorvel entfernt dann die Verschlüsselung und bewahrt die Datenbank als normale Datei auf.</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Remember the password in the keyring</source>
        <translation>Passwort im Schlüsselbund speichern</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>QVPayPalGetTransactionDetailOperation</name>
    <message>
        <source>Downloading PayPal Transactions</source>
        <translation>PayPal-Transaktionen werden geladen</translation>
    </message>
    <message>
        <source>Downloading PayPal transactions</source>
        <translation>PayPal-Transaktionen werden geladen</translation>
    </message>
</context>
<context>
    <name>QVPayPalMassPayOperation</name>
    <message>
        <source>Send Money</source>
        <translation>Geld senden</translation>
    </message>
</context>
<context>
    <name>QVPayPalRefundTransactionOperation</name>
    <message>
        <source>Refund Transaction</source>
        <translation>Transaktion rückerstatten</translation>
    </message>
</context>
<context>
    <name>QVPayPalTransactionFactory</name>
    <message>
        <source>receivers: </source>
        <translation>Empfänger: </translation>
    </message>
    <message>
        <source>This transaction probably belongs to the following Send Money transaction you did with Quorvel:</source>
        <translation>Diese Transaktion gehört wahrscheinlich zu der folgenden Zahlung, die Sie mit Quorvel gesendet haben:</translation>
    </message>
    <message>
        <source>amount per receiver: %1</source>
        <translation>Betrag je Empfänger: %1</translation>
    </message>
    <message>
        <source>subject: %1</source>
        <translation>Betreff: %1</translation>
    </message>
    <message>
        <source>message:</source>
        <translation>Mitteilung:</translation>
    </message>
</context>
<context>
    <name>QVPayPalTransactionSearchOperation</name>
    <message>
        <source>Searching for PayPal Transactions</source>
        <translation>PayPal-Transaktionen werden gesucht</translation>
    </message>
    <message>
        <source>Searching for PayPal transactions</source>
        <translation>PayPal-Transaktionen werden gesucht</translation>
    </message>
</context>
<context>
    <name>QVPredicateEditor</name>
    <message>
        <source>all</source>
        <translation>allen</translation>
    </message>
    <message>
        <source>any</source>
        <translation>einer</translation>
    </message>
    <message>
        <source>Match</source>
        <translation>Entspricht</translation>
    </message>
    <message>
        <source>of the following conditions:</source>
        <translation>der folgenden Bedingungen:</translation>
    </message>
    <message>
        <source>Other condition: %1</source>
        <translation>Andere Bedingung: %1</translation>
    </message>
    <message>
        <source>Remove this condition</source>
        <translation>Diese Bedingung entfernen</translation>
    </message>
    <message>
        <source>Add a condition</source>
        <translation>Eine Bedingung hinzufügen</translation>
    </message>
</context>
<context>
    <name>QVPredicateRowTemplates</name>
    <message>
        <source>is less than</source>
        <translation>ist kleiner als</translation>
    </message>
    <message>
        <source>is at most</source>
        <translation>ist höchstens</translation>
    </message>
    <message>
        <source>is more than</source>
        <translation>ist größer als</translation>
    </message>
    <message>
        <source>is at least</source>
        <translation>ist mindestens</translation>
    </message>
    <message>
        <source>is</source>
        <translation>ist</translation>
    </message>
    <message>
        <source>is not</source>
        <translation>ist nicht</translation>
    </message>
    <message>
        <source>is before</source>
        <translation>ist vor dem</translation>
    </message>
    <message>
        <source>is on or before</source>
        <translation>ist am oder vor dem</translation>
    </message>
    <message>
        <source>is after</source>
        <translation>ist nach dem</translation>
    </message>
    <message>
        <source>is on or after</source>
        <translation>ist am oder nach dem</translation>
    </message>
    <message>
        <source>is on</source>
        <translation>ist am</translation>
    </message>
    <message>
        <source>is not on</source>
        <translation>ist nicht am</translation>
    </message>
    <message>
        <source>contains</source>
        <translation>enthält</translation>
    </message>
    <message>
        <source>begins with</source>
        <translation>beginnt mit</translation>
    </message>
    <message>
        <source>ends with</source>
        <translation>endet mit</translation>
    </message>
    <message>
        <source>is in</source>
        <translation>ist in</translation>
    </message>
    <message>
        <source>is not in</source>
        <translation>ist nicht in</translation>
    </message>
    <message>
        <source>Payer name</source>
        <translation>Name des Zahlers</translation>
    </message>
    <message>
        <source>Payer e-mail</source>
        <translation>E-Mail des Zahlers</translation>
    </message>
    <message>
        <source>Payer business</source>
        <translation>Firma des Zahlers</translation>
    </message>
    <message>
        <source>Payer country</source>
        <translation>Land des Zahlers</translation>
    </message>
    <message>
        <source>Receiver e-mail</source>
        <translation>E-Mail des Empfängers</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Betreff</translation>
    </message>
    <message>
        <source>Transaction ID</source>
        <translation>Transaktionscode</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Gross amount</source>
        <translation>Bruttobetrag</translation>
    </message>
    <message>
        <source>Net amount</source>
        <translation>Nettobetrag</translation>
    </message>
    <message>
        <source>Fee</source>
        <translation>Gebühr</translation>
    </message>
    <message>
        <source>Tax</source>
        <translation>Steuer</translation>
    </message>
    <message>
        <source>Settled amount</source>
        <translation>Umgerechneter Betrag</translation>
    </message>
    <message>
        <source>Payment date</source>
        <translation>Zahlungsdatum</translation>
    </message>
    <message>
        <source>Payment period</source>
        <translation>Zahlungszeitraum</translation>
    </message>
    <message>
        <source>today</source>
        <translation>heute</translation>
    </message>
    <message>
        <source>yesterday</source>
        <translation>gestern</translation>
    </message>
    <message>
        <source>this week</source>
        <translation>diese Woche</translation>
    </message>
    <message>
        <source>last week</source>
        <translation>letzte Woche</translation>
    </message>
    <message>
        <source>this month</source>
        <translation>dieser Monat</translation>
    </message>
    <message>
        <source>last month</source>
        <translation>letzter Monat</translation>
    </message>
    <message>
        <source>this quarter</source>
        <translation>dieses Quartal</translation>
    </message>
    <message>
        <source>last quarter</source>
        <translation>letztes Quartal</translation>
    </message>
    <message>
        <source>this year</source>
        <translation>dieses Jahr</translation>
    </message>
    <message>
        <source>last year</source>
        <translation>letztes Jahr</translation>
    </message>
    <message>
        <source>Age in days</source>
        <translation>Alter in Tagen</translation>
    </message>
    <message>
        <source>Age in weeks</source>
        <translation>Alter in Wochen</translation>
    </message>
    <message>
        <source>Age in months</source>
        <translation>Alter in Monaten</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Jahr</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Website payment</source>
        <translation>Website-Zahlung</translation>
    </message>
    <message>
        <source>Express checkout</source>
        <translation>Express-Kaufabwicklung</translation>
    </message>
    <message>
        <source>Shopping cart</source>
        <translation>Warenkorb</translation>
    </message>
    <message>
        <source>Money sent</source>
        <translation>Geld gesendet</translation>
    </message>
    <message>
        <source>Money sent (instant)</source>
        <translation>Geld gesendet (sofort)</translation>
    </message>
    <message>
        <source>Money sent (eCheck)</source>
        <translation>Geld gesendet (eCheck)</translation>
    </message>
    <message>
        <source>Mass payment</source>
        <translation>Sammelzahlung</translation>
    </message>
    <message>
        <source>Subscription payment</source>
        <translation>Abonnementzahlung</translation>
    </message>
    <message>
        <source>Virtual terminal</source>
        <translation>Virtuelles Terminal</translation>
    </message>
    <message>
        <source>Merchant payment</source>
        <translation>Händlerzahlung</translation>
    </message>
    <message>
        <source>Credit</source>
        <translation>Gutschrift</translation>
    </message>
    <message>
        <source>Debit</source>
        <translation>Belastung</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Abgeschlossen</translation>
    </message>
    <message>
        <source>Pending</source>
        <translation>Ausstehend</translation>
    </message>
    <message>
        <source>Pending (eCheck)</source>
        <translation>Ausstehend (eCheck)</translation>
    </message>
    <message>
        <source>Pending (currency not accepted yet)</source>
        <translation>Ausstehend (Währung noch nicht angenommen)</translation>
    </message>
    <message>
        <source>Pending (receiver not registered)</source>
        <translation>Ausstehend (Empfänger nicht registriert)</translation>
    </message>
    <message>
        <source>Pending (account not verified)</source>
        <translation>Ausstehend (Konto nicht verifiziert)</translation>
    </message>
    <message>
        <source>Pending (under review)</source>
        <translation>Ausstehend (wird geprüft)</translation>
    </message>
    <message>
        <source>Refunded</source>
        <translation>Rückerstattet</translation>
    </message>
    <message>
        <source>Partially refunded</source>
        <translation>Teilweise rückerstattet</translation>
    </message>
    <message>
        <source>Reversed</source>
        <translation>Rückgebucht</translation>
    </message>
    <message>
        <source>Reversal canceled</source>
        <translation>Rückbuchung aufgehoben</translation>
    </message>
    <message>
        <source>Denied</source>
        <translation>Abgelehnt</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Expired</source>
        <translation>Abgelaufen</translation>
    </message>
    <message>
        <source>Voided</source>
        <translation>Storniert</translation>
    </message>
    <message>
        <source>Processed</source>
        <translation>Verarbeitet</translation>
    </message>
    <message>
        <source>In progress</source>
        <translation>In Bearbeitung</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Payment</source>
        <translation>Zahlung</translation>
    </message>
    <message>
        <source>from an auction</source>
        <translation>aus einer Auktion</translation>
    </message>
</context>
<context>
    <name>QVPreferencesWindowController</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Set General Preferences</source>
        <translation>Allgemeine Einstellungen festlegen</translation>
    </message>
    <message>
        <source>Accounts</source>
        <translation>Konten</translation>
    </message>
    <message>
        <source>Manage PayPal Accounts and API Credentials</source>
        <translation>PayPal-Konten und API-Zugangsdaten verwalten</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisierung</translation>
    </message>
    <message>
        <source>Set Update Preferences</source>
        <translation>Einstellungen zur Aktualisierung festlegen</translation>
    </message>
    <message>
        <source>Download new transactions when Quorvel starts</source>
        <translation>Neue Transaktionen beim Start von Quorvel laden</translation>
    </message>
    <message>
        <source>Every 15 minutes</source>
        <translation>Alle 15 Minuten</translation>
    </message>
    <message>
        <source>Every hour</source>
        <translation>Jede Stunde</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>Only while Quorvel is not the active application</source>
        <translation>Nur solange Quorvel nicht das aktive Programm ist</translation>
    </message>
    <message>
        <source>Show internal transactions (authorizations, holds and similar records)</source>
        <translation>Interne Transaktionen anzeigen (Autorisierungen, Einbehaltungen und Ähnliches)</translation>
    </message>
    <message>
        <source>At start:</source>
        <translation>Beim Start:</translation>
    </message>
    <message>
        <source>Download automatically:</source>
        <translation>Automatisch laden:</translation>
    </message>
    <message>
        <source>Transaction list:</source>
        <translation>Transaktionsliste:</translation>
    </message>
    <message>
        <source>Add an account</source>
        <translation>Ein Konto hinzufügen</translation>
    </message>
    <message>
        <source>Add Account</source>
        <translation>Konto hinzufügen</translation>
    </message>
    <message>
        <source>Delete the selected account</source>
        <translation>Das ausgewählte Konto löschen</translation>
    </message>
    <message>
        <source>Delete Account</source>
        <translation>Konto löschen</translation>
    </message>
    <message>
        <source>Where do I find these?</source>
        <translation>Wo finde ich diese?</translation>
    </message>
    <message>
        <source>Quorvel keeps the API credentials in your desktop&apos;s keyring only. They are checked when you leave an account or close this window.</source>
        <translation>Quorvel bewahrt die API-Zugangsdaten nur im Schlüsselbund Ihrer Arbeitsumgebung auf. Sie werden geprüft, wenn Sie ein Konto verlassen oder dieses Fenster schließen.</translation>
    </message>
    <message>
        <source>The example database is open</source>
        <translation>Die Beispieldatenbank ist geöffnet</translation>
    </message>
    <message>
        <source>Its account has no credentials and cannot be changed. To enter your own PayPal account, quit Quorvel and start it again: the welcome window then asks for it.</source>
        <translation>Ihr Konto hat keine Zugangsdaten und kann nicht geändert werden. Um Ihr eigenes PayPal-Konto einzugeben, beenden Sie Quorvel und starten es erneut: Das Begrüßungsfenster fragt dann danach.</translation>
    </message>
    <message>
        <source>Check for new versions when Quorvel starts</source>
        <translation>Beim Start von Quorvel nach neuen Versionen suchen</translation>
    </message>
    <message>
        <source>Download and install new versions without asking</source>
        <translation>Neue Versionen ohne Nachfrage laden und installieren</translation>
    </message>
    <message>
        <source>Include the system version and processor type when checking</source>
        <translation>Bei der Suche Systemversion und Prozessortyp mitsenden</translation>
    </message>
    <message>
        <source>Check Now</source>
        <translation>Jetzt suchen</translation>
    </message>
    <message>
        <source>Quorvel installs only versions whose signature it can verify.</source>
        <translation>Quorvel installiert nur Versionen, deren Signatur es prüfen kann.</translation>
    </message>
    <message>
        <source>Last checked: %1</source>
        <translation>Zuletzt gesucht: %1</translation>
    </message>
    <message>
        <source>Last checked: never</source>
        <translation>Zuletzt gesucht: nie</translation>
    </message>
    <message>
        <source>This installation of Quorvel cannot update itself.</source>
        <translation>Diese Installation von Quorvel kann sich nicht selbst aktualisieren.</translation>
    </message>
</context>
<context>
    <name>QVProgressManager</name>
    <message>
        <source>Searching for transactions (%1 or earlier)</source>
        <translation>Transaktionen werden gesucht (%1 oder früher)</translation>
    </message>
    <message>
        <source>, estimated end in %1</source>
        <translation>, voraussichtlich fertig in %1</translation>
    </message>
    <message>
        <source>hour</source>
        <translation>Stunde</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>Stunden</translation>
    </message>
    <message>
        <source>minute</source>
        <translation>Minute</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>Minuten</translation>
    </message>
    <message>
        <source>second</source>
        <translation>Sekunde</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>Sekunden</translation>
    </message>
</context>
<context>
    <name>QVRangeChooserWindowController</name>
    <message>
        <source>Download Transactions</source>
        <translation>Transaktionen laden</translation>
    </message>
    <message>
        <source>Which transactions do you want to download?</source>
        <translation>Welche Transaktionen möchten Sie laden?</translation>
    </message>
    <message>
        <source>From:</source>
        <translation>Von:</translation>
    </message>
    <message>
        <source>To:</source>
        <translation>Bis:</translation>
    </message>
    <message>
        <source>Only update the selected accounts</source>
        <translation>Nur die ausgewählten Konten aktualisieren</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Laden</translation>
    </message>
</context>
<context>
    <name>QVRefundRequest</name>
    <message>
        <source>The memo is %1 characters long; at most %2 are allowed.</source>
        <translation>Die Mitteilung ist %1 Zeichen lang; höchstens %2 sind erlaubt.</translation>
    </message>
    <message>
        <source>Are you sure you want to refund %1?</source>
        <translation>Möchten Sie wirklich %1 rückerstatten?</translation>
    </message>
    <message>
        <source>Are you sure you want to refund the full amount?</source>
        <translation>Möchten Sie wirklich den vollen Betrag rückerstatten?</translation>
    </message>
    <message>
        <source>PayPal responded with the following explanation:

%1

%2</source>
        <translation>PayPal hat mit folgender Erklärung geantwortet:

%1

%2</translation>
    </message>
    <message>
        <source>PayPal did not give any explanation.</source>
        <translation>PayPal hat keine Erklärung gegeben.</translation>
    </message>
</context>
<context>
    <name>QVRefundWindowController</name>
    <message>
        <source>Refund Transaction</source>
        <translation>Transaktion rückerstatten</translation>
    </message>
    <message>
        <source>Refund this payment?</source>
        <translation>Diese Zahlung rückerstatten?</translation>
    </message>
    <message>
        <source>Payment of %1</source>
        <translation>Zahlung über %1</translation>
    </message>
    <message>
        <source>Payment of %1 from %2</source>
        <translation>Zahlung über %1 von %2</translation>
    </message>
    <message>
        <source>Paid on %1 at %2</source>
        <translation>Bezahlt am %1 um %2</translation>
    </message>
    <message>
        <source>Transaction ID: %1</source>
        <translation>Transaktionscode: %1</translation>
    </message>
    <message>
        <source>Refund the full amount</source>
        <translation>Den vollen Betrag rückerstatten</translation>
    </message>
    <message>
        <source>Refund part of the amount:</source>
        <translation>Einen Teil des Betrags rückerstatten:</translation>
    </message>
    <message>
        <source>Refund amount</source>
        <translation>Rückerstattungsbetrag</translation>
    </message>
    <message>
        <source>Note to the buyer (optional):</source>
        <translation>Mitteilung an den Käufer (optional):</translation>
    </message>
    <message>
        <source>Refunding…</source>
        <translation>Wird rückerstattet…</translation>
    </message>
    <message>
        <source>Refund</source>
        <translation>Rückerstatten</translation>
    </message>
    <message>
        <source>%1 of %2 characters</source>
        <translation>%1 von %2 Zeichen</translation>
    </message>
    <message>
        <source>Memo is too long</source>
        <translation>Die Mitteilung ist zu lang</translation>
    </message>
    <message>
        <source>The length of the memo field is restricted to 250 characters, sorry.</source>
        <translation>Die Mitteilung darf leider höchstens 250 Zeichen lang sein.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The amount cannot be refunded.</source>
        <translation>Der Betrag kann nicht rückerstattet werden.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Example Database</source>
        <translation>Beispieldatenbank</translation>
    </message>
    <message>
        <source>Since you&apos;re using the example database, I can&apos;t refund this transaction.</source>
        <translation>Da Sie die Beispieldatenbank verwenden, kann diese Transaktion nicht rückerstattet werden.</translation>
    </message>
    <message>
        <source>Couldn&apos;t Refund Transaction.</source>
        <translation>Die Transaktion konnte nicht rückerstattet werden.</translation>
    </message>
</context>
<context>
    <name>QVSaveCSVAccessoryViewController</name>
    <message>
        <source>Check the columns to export and drag them into the order of the file.</source>
        <translation>Markieren Sie die zu exportierenden Spalten und ziehen Sie sie in die Reihenfolge der Datei.</translation>
    </message>
    <message>
        <source>Transaction columns</source>
        <translation>Spalten der Transaktion</translation>
    </message>
    <message>
        <source>Item columns, repeated for each item</source>
        <translation>Artikelspalten, für jeden Artikel wiederholt</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Spalten</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Comma</source>
        <translation>Komma</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tabulator</translation>
    </message>
    <message>
        <source>Semicolon</source>
        <translation>Semikolon</translation>
    </message>
    <message>
        <source>As many as the largest order has</source>
        <translation>So viele, wie die größte Bestellung hat</translation>
    </message>
    <message>
        <source>Fixed number:</source>
        <translation>Feste Anzahl:</translation>
    </message>
    <message>
        <source>Fixed number of items</source>
        <translation>Feste Anzahl an Artikeln</translation>
    </message>
    <message>
        <source>Only transactions not exported before</source>
        <translation>Nur noch nicht exportierte Transaktionen</translation>
    </message>
    <message>
        <source>Separator:</source>
        <translation>Trennzeichen:</translation>
    </message>
    <message>
        <source>Item columns:</source>
        <translation>Artikelspalten:</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Transactions: %1</source>
        <translation>Transaktionen: %1</translation>
    </message>
    <message>
        <source>Transactions: %1 of %2</source>
        <translation>Transaktionen: %1 von %2</translation>
    </message>
</context>
<context>
    <name>QVSendPaymentForm</name>
    <message>
        <source>Please choose a currency.</source>
        <translation>Bitte wählen Sie eine Währung.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is neither an e-mail address nor a known receiver.</source>
        <translation>„%1“ ist weder eine E-Mail-Adresse noch ein bekannter Empfänger.</translation>
    </message>
    <message>
        <source>Please enter at least one receiver.</source>
        <translation>Bitte geben Sie mindestens einen Empfänger ein.</translation>
    </message>
    <message>
        <source>Are you sure you want to send %1 to %2?</source>
        <translation>Möchten Sie wirklich %1 an %2 senden?</translation>
    </message>
    <message>
        <source>This cannot be undone.</source>
        <translation>Dies kann nicht rückgängig gemacht werden.</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>Are you sure you want to send %1 to %2 receivers?</source>
        <translation>Möchten Sie wirklich %1 an %2 Empfänger senden?</translation>
    </message>
    <message>
        <source>%1 will be send to:

%2
This cannot be undone.</source>
        <translation>%1 wird gesendet an:

%2
Dies kann nicht rückgängig gemacht werden.</translation>
    </message>
    <message>
        <source>PayPal responded with the following explanation:

%1</source>
        <translation>PayPal hat mit folgender Erklärung geantwortet:

%1</translation>
    </message>
</context>
<context>
    <name>QVSendPaymentWindowController</name>
    <message>
        <source>Send Money</source>
        <translation>Geld senden</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Send the money to the receivers (%1)</source>
        <translation>Das Geld an die Empfänger senden (%1)</translation>
    </message>
    <message>
        <source>E-mail addresses or names, separated by commas</source>
        <translation>E-Mail-Adressen oder Namen, durch Kommas getrennt</translation>
    </message>
    <message>
        <source>Currency</source>
        <translation>Währung</translation>
    </message>
    <message>
        <source>Subject of the e-mail the receivers get</source>
        <translation>Betreff der E-Mail an die Empfänger</translation>
    </message>
    <message>
        <source>A note to every receiver</source>
        <translation>Eine Mitteilung an jeden Empfänger</translation>
    </message>
    <message>
        <source>From:</source>
        <translation>Von:</translation>
    </message>
    <message>
        <source>To:</source>
        <translation>An:</translation>
    </message>
    <message>
        <source>Amount:</source>
        <translation>Betrag:</translation>
    </message>
    <message>
        <source>Subject:</source>
        <translation>Betreff:</translation>
    </message>
    <message>
        <source>Message:</source>
        <translation>Mitteilung:</translation>
    </message>
    <message>
        <source>There is no account to send the money from.</source>
        <translation>Es gibt kein Konto, von dem das Geld gesendet werden kann.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Example Database</source>
        <translation>Beispieldatenbank</translation>
    </message>
    <message>
        <source>Since you&apos;re using the example database, I can&apos;t send any money.</source>
        <translation>Da Sie die Beispieldatenbank verwenden, kann kein Geld gesendet werden.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>PayPal sent the money successfully.</source>
        <translation>PayPal hat das Geld erfolgreich gesendet.</translation>
    </message>
    <message>
        <source>The transaction failed.</source>
        <translation>Die Transaktion ist fehlgeschlagen.</translation>
    </message>
</context>
<context>
    <name>QVSmartFolderDraft</name>
    <message>
        <source>Untitled Smart Folder</source>
        <translation>Unbenannter intelligenter Ordner</translation>
    </message>
    <message>
        <source>Untitled Smart Folder %1</source>
        <translation>Unbenannter intelligenter Ordner %1</translation>
    </message>
    <message>
        <source>New Smart Folder</source>
        <translation>Neuer intelligenter Ordner</translation>
    </message>
    <message>
        <source>Edit Smart Folder</source>
        <translation>Intelligenten Ordner bearbeiten</translation>
    </message>
</context>
<context>
    <name>QVSmartlistEditorWindowController</name>
    <message>
        <source>Smart Folder</source>
        <translation>Intelligenter Ordner</translation>
    </message>
    <message>
        <source>Smart folder name:</source>
        <translation>Name des intelligenten Ordners:</translation>
    </message>
    <message>
        <source>Please give the smart folder a name.</source>
        <translation>Bitte geben Sie dem intelligenten Ordner einen Namen.</translation>
    </message>
</context>
<context>
    <name>QVStoreStack</name>
    <message>
        <source>The database could not be opened</source>
        <translation>Die Datenbank konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The changes cannot be saved because no database is open.</source>
        <translation>Die Änderungen können nicht gespeichert werden, weil keine Datenbank geöffnet ist.</translation>
    </message>
</context>
<context>
    <name>QVWelcomeWindowController</name>
    <message>
        <source>Welcome to Quorvel</source>
        <translation>Willkommen bei Quorvel</translation>
    </message>
    <message>
        <source>Quorvel keeps a copy of the transaction history of your PayPal accounts on this computer. You can search and filter it, keep notes, export it as CSV, refund payments and send money to many receivers at once.</source>
        <translation>Quorvel bewahrt eine Kopie des Transaktionsverlaufs Ihrer PayPal-Konten auf diesem Computer auf. Sie können ihn durchsuchen und filtern, Notizen anlegen, ihn als CSV exportieren, Zahlungen rückerstatten und Geld an viele Empfänger auf einmal senden.</translation>
    </message>
    <message>
        <source>To download your history, Quorvel needs the API credentials of your PayPal account. Click &lt;b&gt;Next&lt;/b&gt; to enter them.</source>
        <translation>Um Ihren Verlauf zu laden, benötigt Quorvel die API-Zugangsdaten Ihres PayPal-Kontos. Klicken Sie auf &lt;b&gt;Weiter&lt;/b&gt;, um sie einzugeben.</translation>
    </message>
    <message>
        <source>Would you rather look around first? The example database holds an invented account with invented transactions. Nothing you do there reaches PayPal.</source>
        <translation>Möchten Sie sich zuerst umsehen? Die Beispieldatenbank enthält ein erfundenes Konto mit erfundenen Transaktionen. Nichts, was Sie dort tun, erreicht PayPal.</translation>
    </message>
    <message>
        <source>Open the Example Database</source>
        <translation>Beispieldatenbank öffnen</translation>
    </message>
    <message>
        <source>Your PayPal API credentials</source>
        <translation>Ihre PayPal-API-Zugangsdaten</translation>
    </message>
    <message>
        <source>Quorvel talks to PayPal with the API credentials of your account: an API user name, an API password and a signature. PayPal makes them for you; you copy them into Quorvel once.</source>
        <translation>Quorvel spricht mit PayPal über die API-Zugangsdaten Ihres Kontos: einen API-Benutzernamen, ein API-Passwort und eine Signatur. PayPal erstellt sie für Sie; Sie kopieren sie einmal in Quorvel.</translation>
    </message>
    <message>
        <source>Log in to your PayPal business account and open the API access settings. Choose to request an API signature (not a certificate), then copy the three values shown.</source>
        <translation>Melden Sie sich bei Ihrem PayPal-Geschäftskonto an und öffnen Sie die Einstellungen für den API-Zugriff. Fordern Sie eine API-Signatur an (kein Zertifikat) und kopieren Sie dann die drei angezeigten Werte.</translation>
    </message>
    <message>
        <source>The credentials stay on this computer, in your desktop&apos;s keyring. They let Quorvel read your history, refund payments and send money, but never log in to your PayPal account or change its password.</source>
        <translation>Die Zugangsdaten bleiben auf diesem Computer, im Schlüsselbund Ihrer Arbeitsumgebung. Mit ihnen kann Quorvel Ihren Verlauf lesen, Zahlungen rückerstatten und Geld senden, sich aber nie bei Ihrem PayPal-Konto anmelden oder dessen Passwort ändern.</translation>
    </message>
    <message>
        <source>Step by Step…</source>
        <translation>Schritt für Schritt…</translation>
    </message>
    <message>
        <source>Your first account</source>
        <translation>Ihr erstes Konto</translation>
    </message>
    <message>
        <source>Enter the PayPal e-mail address of the account and the API credentials you copied.</source>
        <translation>Geben Sie die PayPal-E-Mail-Adresse des Kontos und die kopierten API-Zugangsdaten ein.</translation>
    </message>
    <message>
        <source>Download the transaction history now</source>
        <translation>Transaktionsverlauf jetzt laden</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
</context>
<context>
    <name>QuickInfo</name>
    <message>
        <source>Total</source>
        <translation>Summe</translation>
    </message>
    <message>
        <source>Gross Income</source>
        <translation>Bruttoeinnahmen</translation>
    </message>
    <message>
        <source>Fees</source>
        <translation>Gebühren</translation>
    </message>
    <message>
        <source>Net Income</source>
        <translation>Nettoeinnahmen</translation>
    </message>
    <message>
        <source>Expenses</source>
        <translation>Ausgaben</translation>
    </message>
</context>
<context>
    <name>SourceList</name>
    <message>
        <source>ACCOUNTS</source>
        <translation>KONTEN</translation>
    </message>
    <message>
        <source>SMART FOLDERS</source>
        <translation>INTELLIGENTE ORDNER</translation>
    </message>
    <message>
        <source>Invalid credentials!</source>
        <translation>Ungültige Zugangsdaten!</translation>
    </message>
</context>
<context>
    <name>TransactionList</name>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Payer</source>
        <translation>Zahler</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Receiver</source>
        <translation>Empfänger</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>Betrag</translation>
    </message>
    <message>
        <source>Items</source>
        <translation>Artikel</translation>
    </message>
    <message>
        <source>no transactions</source>
        <translation>keine Transaktionen</translation>
    </message>
    <message>
        <source>1 transaction</source>
        <translation>1 Transaktion</translation>
    </message>
    <message>
        <source>%1 transactions</source>
        <translation>%1 Transaktionen</translation>
    </message>
</context>
<context>
    <name>URLExtensions</name>
    <message>
        <source>There is no file at %1.</source>
        <translation>Unter %1 gibt es keine Datei.</translation>
    </message>
    <message>
        <source>The bookmark data is not valid.</source>
        <translation>Die Lesezeichendaten sind ungültig.</translation>
    </message>
</context>
<context>
    <name>UndoManager</name>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation>Rückgängig: %1</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation>Wiederherstellen: %1</translation>
    </message>
</context>
<context>
    <name>WelcomeSetup</name>
    <message>
        <source>The database could not be opened.</source>
        <translation>Die Datenbank konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The account could not be created.</source>
        <translation>Das Konto konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Not all fields filled in</source>
        <translation>Nicht alle Felder ausgefüllt</translation>
    </message>
    <message>
        <source>Please make sure all fields are filled in. Quorvel cannot create a new account otherwise</source>
        <translation>Bitte füllen Sie alle Felder aus. Sonst kann Quorvel kein neues Konto anlegen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The account could not be created</source>
        <translation>Das Konto konnte nicht angelegt werden</translation>
    </message>
</context>
<context>
    <name>ZLVLinkedView</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
</context>
<context>
    <name>app::commands::CommandController</name>
    <message>
        <source>Can&apos;t Update Example Database</source>
        <translation>Beispieldatenbank kann nicht aktualisiert werden</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Since there is no corresponding PayPal account, you can&apos;t update the example database.</source>
        <translation>Da es kein zugehöriges PayPal-Konto gibt, kann die Beispieldatenbank nicht aktualisiert werden.</translation>
    </message>
    <message>
        <source>Example Database</source>
        <translation>Beispieldatenbank</translation>
    </message>
    <message>
        <source>Since you&apos;re using the example database, I won&apos;t remove any transactions.</source>
        <translation>Da Sie die Beispieldatenbank verwenden, werden keine Transaktionen entfernt.</translation>
    </message>
    <message>
        <source>Do you really want to remove this transaction?</source>
        <translation>Möchten Sie diese Transaktion wirklich entfernen?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>If you choose to remove this transaction, it will never be shown again. This cannot be undone.</source>
        <translation>Wenn Sie diese Transaktion entfernen, wird sie nie wieder angezeigt. Dies kann nicht rückgängig gemacht werden.</translation>
    </message>
</context>
</TS>
