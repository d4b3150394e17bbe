#pragma once

// Small helpers shared by the storage tests: a temporary folder, a migrated database in it, and values.

#include "app/src/database/encoding.h"
#include "app/src/database/manager.h"

#include <QUuid>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace storage_test {

// A fresh folder below the system's temporary folder, removed with everything in it.
struct Folder {
    std::filesystem::path path;

    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brindlow-storage-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// Sets or clears an environment variable for one test and restores it afterwards.
struct Environment {
    std::string name;
    std::optional<std::string> saved;

    Environment(std::string variable, const char* value)
        : name(std::move(variable)) {
        if (const char* old = std::getenv(name.c_str()))
            saved = old;
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }
    ~Environment() {
        if (saved)
            ::setenv(name.c_str(), saved->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

// A migrated database in its own folder.
struct Database {
    Folder folder;
    database::Connection db = open();

    database::Connection open() {
        auto opened = database::manager::open(folder.file("brindlow.sqlite"));
        if (!opened)
            throw std::runtime_error(opened.error().message);
        return std::move(*opened);
    }

    void run(const std::string& sql) {
        auto done = db.batch(sql);
        ASSERT_TRUE(done) << done.error().message;
    }

    // One text or integer value of the first row of a query, as text.
    std::string scalar(const std::string& sql) {
        std::string value;
        database::Query query { "scalar", sql, database::Cache::none };
        auto loaded = db.load(query, {}, [&](database::Row& row) -> database::Result<void> {
            auto text = row.optional_text();
            if (!text)
                return text.error();
            value = text->value_or("NULL");
            return {};
        });
        EXPECT_TRUE(loaded) << loaded.error().message;
        return value;
    }
};

inline shared::Timestamp at(const std::string& text) {
    auto time = database::parse_timestamp(text);
    if (!time)
        throw std::runtime_error(time.error().message);
    return *time;
}

// A UUID text named after a test's short name (a UUID stays as it is): stored ids must be UUIDs.
inline std::string uuid_of(std::string_view name) {
    if (shared::is_uuid(name))
        return std::string(name);
    static const QUuid space = QUuid::fromString(QStringLiteral("{6ba7b811-9dad-11d1-80b4-00c04fd430c8}"));
    return shared::uuid_text(QUuid::createUuidV5(space, QByteArray(name.data(), qsizetype(name.size()))));
}

inline shared::Day day(int y, unsigned m, unsigned d) {
    return date::year(y) / date::month(m) / date::day(d);
}

// Unwraps a storage result in a test, failing with its error.
template <class T> T ok(database::Result<T> result) {
    if (!result)
        throw std::runtime_error(result.error().message);
    return std::move(*result);
}

inline void ok(database::Result<void> result) {
    if (!result)
        throw std::runtime_error(result.error().message);
}

} // namespace storage_test
