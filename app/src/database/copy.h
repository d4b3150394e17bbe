#pragma once

// Copies of the whole database, made into new owner-only files through the folder held that they go into, and their
// placement at the database's path. What lets go of a copy or of the file it takes the place of is here, for
// `DatabaseKeeper` to call.

#include "app/src/database/file.h"
#include "app/src/database/location.h"
#include "app/src/database/result.h"
#include "app/src/database/sqlite.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace database::manager {

// The bytes that the whole database of the connection takes: its pages.
Result<std::uint64_t> size(Connection& db);

// The bytes free for this user on the disk that holds `folder`; none where it cannot be looked at or tells no size.
std::optional<std::uint64_t> free_space(const std::string& folder);

// A copy of the database written beside a file, in the folder of the file held open (`closed_spot`): what becomes of
// it is done in that folder, wherever the folder's name leads by then.
struct Copied {
    Folder folder;
    // Its own name in the folder, and the name of the file it was written beside (its own too, for a copy made at the
    // name it is put at: `copy_there`).
    std::string name;
    std::string beside;
    Identity identity;
    // The changes of the connection it was copied from (`changes_of`) as it holds them: a later count there means a
    // commit it lacks. None where nothing could commit meanwhile (a file copied byte for byte).
    std::optional<std::int64_t> changes;

    // Its path, as the folder's path was when it was held.
    std::string path() const { return folder.at(name); }
    // The error where the folder's path no longer leads to it (`Folder::at_path`), or where other users may write into
    // it (`Folder::closed`): a copy there is not the user's alone, or its path names another.
    Result<void> closed() const;
    // Its path, where it still stands in its folder under its name and `closed` has no error; else it is removed, and
    // none.
    std::optional<std::string> kept() const;
    // Removes it, and what its connection left beside it, where it still stands in its folder. `aside`: a large file
    // that nothing else names any more is freed on the thread that lets go (`let_go`), not on the caller's.
    void remove(bool aside = false) const;
    // Another of it, holding its folder again.
    Copied again() const;
    // Its folder held again for the file it was written beside (`Holding`), for a connection on that file once it is
    // put there; none where it cannot be.
    std::shared_ptr<const Holding> hold_beside() const;
    // Removes its own name, only where the file stands under another name too (where it was put): never its last. The
    // error has `system` EEXIST where that could be its last name, which then stays.
    Result<void> let_go() const;
};

// A copy of the whole database into a new owner-only file, made a part at a time so that other work can go on
// between the parts, and made, written and checked only through the folder held that it goes into (`Copied`). What
// is committed through the connection it copies from meanwhile is in the copy too (a commit through another
// connection begins it again). It ends with the file made, which is the caller's from then on, or with the error that
// says why it cannot be made, which leaves nothing of it behind; dropped before it is taken, it leaves nothing behind
// either.
class Copy {
public:
    // About a megabyte: a few milliseconds of work.
    static constexpr std::uint64_t part = 1 << 20;

    class Work;
    // Ended at once with `failed`.
    explicit Copy(Error failed);
    explicit Copy(std::unique_ptr<Work> work);
    Copy(Copy&&) noexcept;
    Copy& operator=(Copy&&) = delete;
    ~Copy();

    // Makes about `bytes` more of it, all that is left where none; whether it has ended.
    bool step(std::optional<std::uint64_t> bytes = std::nullopt);
    bool ended() const { return m_end.has_value(); }
    // Once it has ended: the file made, or the error.
    Result<Copied> take_copied();
    // As `take_copied`, keeping only its path.
    Result<std::string> take();
    // Makes all that is left at once and takes it.
    Result<Copied> finish();
    // Ends it where it stands, leaving nothing of it behind, as it is when dropped; `aside` as `Copied::remove` takes
    // it.
    void drop(bool aside);
    // Its error, where it fails, begins with `where` ("in {folder}: ").
    void failing_in(std::string where) { m_failing_in = std::move(where); }
    // Whether the connection it copies may commit while it is made: what is committed meanwhile is taken in, or its
    // end tells that it lacks it (`Copied::changes`). Not so for a file copied byte for byte (`copy_held`).
    bool takes_commits() const { return m_takes_commits; }

private:
    std::unique_ptr<Work> m_work;
    bool m_takes_commits = false;
    // Until it is taken, the file it ended with goes again where the copy is dropped.
    std::optional<Result<Copied>> m_end;
    std::string m_failing_in;
};

// Writes the whole database of `from` into a new owner-only file beside `file` ("{file}-XXXXXX"), its folder made
// again (owner-only) where it went, on a way that passes `closed_way`, through the folder held from then on:
// complete in itself, in write-ahead mode, without a log or index once written. The error says why it cannot be
// written there, also where its folder no longer stands at its path closed to other users once it is written
// (`Copied::closed`). A copy that plainly cannot fit on the disk there is not begun.
Copy copy_beside(Connection& from, const std::string& file);

// As `copy_beside`, in the default folder under HOME and named after `file`: for a database whose own folder no
// longer takes it. The error names the folder.
Copy copy_home(Connection& from, const std::string& file);

// Copies the database file open at `descriptor`, whose log is folded into it, into a new owner-only file as
// `copy_beside` does, else as `copy_home` does: for a database that no connection can read any more. The error says
// why it can be written in neither place. Nothing else may write the file meanwhile.
Copy copy_held(int descriptor, const std::string& file);

// Puts `made` (from `copy_beside`) at the name it was written beside, in its folder held, only where nothing stands
// there, never over another file, and only where the way to `file` passes `closed_way` and the folder held is closed
// to other users as it is put there (else the error is theirs): as a second link, where the file system keeps none
// by a rename that replaces nothing, and where it takes neither as a new file made there (never through a link),
// into which `made` is copied and checked (`copy_there`, at once; where not `copy_at_once`, the error then has the
// system's refusal, `takes_neither`, for the caller to make that copy itself). Gives the file put there; `made` keeps
// its own name (but after a rename), for the caller to let go of once it has opened the file at `file` and found it to
// be that one. The folder is synced, so that the new name survives a power cut. The error says why (with `system`
// EEXIST where another file stands there); `made` then stays where it is.
Result<Identity> place(const Copied& made, const std::string& file, bool copy_at_once = true);

// Whether `error` of `place` says that the folder takes neither a second link nor a rename that replaces nothing.
bool takes_neither(const Error& error);

// For a folder that takes neither (`neither`, the error of `place`): makes the name `made` was written beside anew
// (never through a link) and copies `made` into it, then reads it back and syncs it and its folder, so that the name
// survives a power cut, a part at a time. Its end is that file at its name for good (its `identity` as `place` gives
// it); the error says why it cannot be made (with `system` EEXIST where another file stands there), and leaves nothing
// of it behind.
Copy copy_there(const Copied& made, const Error& neither);

// The count of changes of `connection` (`sqlite3_total_changes64`): `Copied::changes`.
std::int64_t changes_of(Connection& connection);

// Lets go of `connection`, on a file that no longer stands at its path, and then of `file`, that file's own hold, on a
// thread of their own (where `at_once`, or where none can be had, here): closing the connection folds its log into
// the file and syncs it, and the last descriptor of a removed file frees it, which both take as long as the file is
// large, and which nobody waits for. The process ends after them (where it ends through its exit).
void let_go(Connection connection, File file, bool at_once);

// Puts `made` (from `copy_beside`) at `file` in the place of `own`, this program's file that stands there, and never
// over another: the file there is taken away only where it is that very file (looked at after it went aside into a
// folder made in the folder held, and put back where it is not), and `made` goes there as `place` puts it. Gives and
// keeps as `place` does; the error has `system` EEXIST where another file stands there, which is then left as it is.
Result<Identity> place_over(const Copied& made, const std::string& file, Identity own);

} // namespace database::manager
