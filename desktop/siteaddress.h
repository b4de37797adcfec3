#pragma once

#include <QString>

// A site's address "scheme://user:password@site" in its parts, read as the address's syntax
// reads them: the user information ends at the last "@" before the path, and the user ID at
// the first ":" in it, so a user ID or password typed by hand with a raw "@" or ":" still
// comes out whole.
struct SiteAddress {
    QString scheme; // as written, without "://"; empty when the address names none
    QString user, password; // percent-decoded
    bool hasuser = false; // the address has user information ("@" before the path)
    bool haspassword = false; // and a ":" in it
    QString site; // what follows the user information: host, port, path, as written
};

SiteAddress splitaddress(const QString& address);
