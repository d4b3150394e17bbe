<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>SignedInPage</name>
    <message>
        <source>Syncing…</source>
        <translation>Synchronisiere …</translation>
    </message>
    <message>
        <source>Waiting for the server…</source>
        <translation>Warte auf den Server …</translation>
    </message>
    <message>
        <source>Signing out…</source>
        <translation>Wird abgemeldet …</translation>
    </message>
    <message>
        <source>Sync failed</source>
        <translation>Sync fehlgeschlagen</translation>
    </message>
    <message>
        <source>Not synced yet</source>
        <translation>Noch nicht synchronisiert</translation>
    </message>
    <message>
        <source>Synced just now</source>
        <translation>Gerade synchronisiert</translation>
    </message>
    <message>
        <source>Synced %1 min ago</source>
        <translation>Vor %1 min synchronisiert</translation>
    </message>
    <message>
        <source>Synced %1 h ago</source>
        <translation>Vor %1 h synchronisiert</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>Signed in</source>
        <translation>Angemeldet</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Sync server</source>
        <translation>Sync-Server</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>Sicherheit</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Change…</source>
        <translation>Ändern…</translation>
    </message>
    <message>
        <source>Two-factor authentication</source>
        <translation>Zwei-Faktor-Authentifizierung</translation>
    </message>
    <message>
        <source>Authenticator app</source>
        <translation>Authenticator-App</translation>
    </message>
    <message>
        <source>Sessions</source>
        <translation>Sitzungen</translation>
    </message>
    <message>
        <source>Delete account</source>
        <translation>Konto löschen</translation>
    </message>
    <message>
        <source>Removes all synced data from the server. Local data stays.</source>
        <translation>Entfernt alle synchronisierten Daten vom Server. Lokale Daten bleiben erhalten.</translation>
    </message>
    <message>
        <source>Delete…</source>
        <translation>Löschen…</translation>
    </message>
</context>
<context>
    <name>SessionRow</name>
    <message>
        <source>This device</source>
        <translation>Dieses Gerät</translation>
    </message>
    <message>
        <source>Active now</source>
        <translation>Jetzt aktiv</translation>
    </message>
    <message>
        <source>Active %1 min ago</source>
        <translation>Vor %1 min aktiv</translation>
    </message>
    <message>
        <source>Active %1 h ago</source>
        <translation>Vor %1 h aktiv</translation>
    </message>
    <message>
        <source>Active %1 days ago</source>
        <translation>Vor %1 Tagen aktiv</translation>
    </message>
    <message>
        <source>Unknown device</source>
        <translation>Unbekanntes Gerät</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Abmelden</translation>
    </message>
</context>
<context>
    <name>PasswordForm</name>
    <message>
        <source>Current password</source>
        <translation>Aktuelles Passwort</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>Neues Passwort</translation>
    </message>
    <message>
        <source>Change password</source>
        <translation>Passwort ändern</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>DeleteForm</name>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Delete account</source>
        <translation>Konto löschen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TwoFactorBlock</name>
    <message>
        <source>Scan the code with your authenticator app or enter the key:</source>
        <translation>Scanne den Code mit deiner Authenticator-App oder gib den Schlüssel ein:</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Deaktivieren</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Aktivieren</translation>
    </message>
</context>
<context>
    <name>Problem</name>
    <message>
        <source>Wrong email address or password.</source>
        <translation>Falsche E-Mail-Adresse oder falsches Passwort.</translation>
    </message>
    <message>
        <source>The server cannot be reached.</source>
        <translation>Der Server ist nicht erreichbar.</translation>
    </message>
    <message>
        <source>The server failed. Try again later.</source>
        <translation>Der Server hat einen Fehler. Versuche es später erneut.</translation>
    </message>
    <message>
        <source>An account with this email address exists already.</source>
        <translation>Mit dieser E-Mail-Adresse gibt es bereits ein Konto.</translation>
    </message>
    <message>
        <source>Enter a valid email address and a password of at least 8 characters.</source>
        <translation>Gib eine gültige E-Mail-Adresse und ein Passwort mit mindestens 8 Zeichen ein.</translation>
    </message>
    <message>
        <source>You were signed out by the server. Sign in again to keep syncing.</source>
        <translation>Der Server hat dich abgemeldet. Melde dich erneut an, um weiter zu synchronisieren.</translation>
    </message>
    <message>
        <source>Wrong code.</source>
        <translation>Falscher Code.</translation>
    </message>
    <message>
        <source>Too many attempts. Try again later.</source>
        <translation>Zu viele Versuche. Versuche es später erneut.</translation>
    </message>
    <message>
        <source>Enter the address of your sync server.</source>
        <translation>Gib die Adresse deines Sync-Servers ein.</translation>
    </message>
</context>
<context>
    <name>ForgotPassword</name>
    <message>
        <source>Forgot password?</source>
        <translation>Passwort vergessen?</translation>
    </message>
</context>
<context>
    <name>SignedOutPage</name>
    <message>
        <source>Reset password</source>
        <translation>Passwort zurücksetzen</translation>
    </message>
    <message>
        <source>Confirm email address</source>
        <translation>E-Mail-Adresse bestätigen</translation>
    </message>
    <message>
        <source>Sync is optional</source>
        <translation>Sync ist optional</translation>
    </message>
    <message>
        <source>Enter the code sent to your email address to create your account.</source>
        <translation>Gib den Code aus der E-Mail ein, um dein Konto zu erstellen.</translation>
    </message>
    <message>
        <source>Enter the code sent to your email address and a new password.</source>
        <translation>Gib den Code aus der E-Mail und ein neues Passwort ein.</translation>
    </message>
    <message>
        <source>You get a code by email to set a new password.</source>
        <translation>Du bekommst einen Code per E-Mail, um ein neues Passwort festzulegen.</translation>
    </message>
    <message>
        <source>Brindlow works fully offline. Sign in to a sync server to sync between devices.</source>
        <translation>Brindlow funktioniert vollständig offline. Melde dich bei einem Sync-Server an, um zwischen Geräten zu synchronisieren.</translation>
    </message>
    <message>
        <source>Sync server, e.g. </source>
        <translation>Sync-Server, z. B. </translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>Neues Passwort</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Code from the email</source>
        <translation>Code aus der E-Mail</translation>
    </message>
    <message>
        <source>Two-factor authentication code</source>
        <translation>Code der Zwei-Faktor-Authentifizierung</translation>
    </message>
    <message>
        <source>Connecting…</source>
        <translation>Verbinde …</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Create account</source>
        <translation>Konto erstellen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Send code</source>
        <translation>Code senden</translation>
    </message>
    <message>
        <source>Set password</source>
        <translation>Passwort festlegen</translation>
    </message>
</context>
<context>
    <name>SyncWaitLine</name>
    <message>
        <source>Waiting for the sync server: Brindlow ends once its answer has come.</source>
        <translation>Warte auf den Sync-Server: Brindlow endet, sobald seine Antwort da ist.</translation>
    </message>
</context>
</TS>
