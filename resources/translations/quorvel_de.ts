<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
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
        <source>&amp;Preferences…</source>
        <translation>&amp;Einstellungen …</translation>
    </message>
    <message>
        <source>&amp;Quit Quorvel</source>
        <translation>Quorvel &amp;beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Widerrufen</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>Wie&amp;derholen</translation>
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
    <message>
        <source>&amp;Find</source>
        <translation>&amp;Suchen</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Fehlersuche</translation>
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
    <name>Commands</name>
    <message>
        <source>&amp;Quorvel</source>
        <translation>&amp;Quorvel</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Ablage</translation>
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
        <translation>Sichern</translation>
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
        <translation>Widerrufen</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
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
</context>
<context>
    <name>UndoManager</name>
    <message>
        <source>Undo</source>
        <translation>Widerrufen</translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation>%1 widerrufen</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation>%1 wiederholen</translation>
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
    <name>QVDownloadFailure</name>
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
</TS>
