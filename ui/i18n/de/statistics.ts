<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>StatisticsView</name>
    <message>
        <source>%1 %2 – %3 %4</source>
        <translation>%1. %2 – %3. %4</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>Time worked</source>
        <translation>Arbeitszeit</translation>
    </message>
    <message>
        <source>%1 total</source>
        <translation>%1 gesamt</translation>
    </message>
    <message>
        <source>Week</source>
        <translation>Woche</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>Monat</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Jahr</translation>
    </message>
</context>
<context>
    <name>HeatMap</name>
    <message>
        <source>%1, %2 %3</source>
        <translation>%1, %2. %3</translation>
    </message>
</context>
<context>
    <name>AppearancePage</name>
    <message>
        <source>Appearance</source>
        <translation>Erscheinungsbild</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Design</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Week starts on</source>
        <translation>Woche beginnt am</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Montag</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>Sonntag</translation>
    </message>
    <message>
        <source>Timeline hours</source>
        <translation>Zeitleiste</translation>
    </message>
    <message>
        <source>Range shown next to today's list</source>
        <translation>Zeitraum neben der Tagesliste</translation>
    </message>
    <message>
        <source>Show seconds in timer</source>
        <translation>Sekunden im Timer anzeigen</translation>
    </message>
</context>
<context>
    <name>AboutPage</name>
    <message>
        <source>Features and downloads</source>
        <translation>Funktionen und Downloads</translation>
    </message>
    <message>
        <source>Privacy policy</source>
        <translation>Datenschutzerklärung</translation>
    </message>
    <message>
        <source>Which data Brindlow processes</source>
        <translation>Welche Daten Brindlow verarbeitet</translation>
    </message>
    <message>
        <source>Source code</source>
        <translation>Quellcode</translation>
    </message>
    <message>
        <source>Open source under the GNU AGPL 3.0</source>
        <translation>Open Source unter der GNU AGPL 3.0</translation>
    </message>
    <message>
        <source>Problems and ideas, as issues on GitHub</source>
        <translation>Probleme und Ideen, als Issues auf GitHub</translation>
    </message>
    <message>
        <source>Open an issue</source>
        <translation>Issue eröffnen</translation>
    </message>
</context>
<context>
    <name>SettingsPopup</name>
    <message>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Erscheinungsbild</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
</context>
</TS>
