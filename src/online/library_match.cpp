/*
 * Runs one matching pass over a list of videos and reports each step to the observer. A first pass
 * sets aside films that already have a titled NFO, unless overwriting is allowed, so that progress
 * counts only the films left to match. Each remaining film's release name is matched, sure matches
 * are saved through SaveFilmForWindow, and doubtful ones go to the observer. Finished closes the
 * run, also after a stop or a service failure.
 */
#include "online/library_match.h"

#include <filesystem>
#include <stdexcept>

#include "metadata/media_probe.h"
#include "metadata/release_name.h"
#include "metadata/sidecars.h"
#include "online/service_save.h"

namespace cineshelf {

void RunLibraryMatch(const std::vector<std::string>& videos, const MatchRunOptions& options,
                     MatchRunObserver& observer, std::stop_token stop) {
    MatchRunSummary summary;
    summary.total = videos.size();
    // The films to look at first, so that the progress counts only them.
    std::vector<std::string> toMatch;
    // A stop during this pass leaves `toMatch` partial and is recorded just below.
    for (const std::string& video : videos) {
        if (stop.stop_requested()) break;
        if (!options.overwriteNfo && HasTitledNfo(video)) {
            ++summary.kept;
        } else {
            toMatch.push_back(video);
        }
    }
    summary.stopped = stop.stop_requested();
    FilmMatcher matcher(options.settings, options.minScore);
    for (std::size_t i = 0; i < toMatch.size(); ++i) {
        if (stop.stop_requested()) {
            summary.stopped = true;
            break;
        }
        const std::filesystem::path video(toMatch[i]);
        // The total is that of `toMatch`, not `summary.total`: with 10 videos of which 3 are kept,
        // films are numbered 0 to 6 of 7.
        observer.Progress(i, toMatch.size(), toMatch[i]);
        FilmMatch match;
        try {
            match = matcher.Match(ReadReleaseName(video, options.ignoredWords), stop,
                                  VideoMinutes(video));
        } catch (const MatchServiceError& failure) {
            // A stop aborts the request under way: that is no failure of the service.
            if (stop.stop_requested()) {
                summary.stopped = true;
            } else {
                summary.failure = failure.what();
            }
            // Either way the run ends here, and this film is counted in no bucket.
            break;
        }
        switch (match.decision) {
            case MatchDecision::kAccepted: {
                // Candidates come best first; KnownDetails passes the details the matcher already
                // holds for `id`.
                const std::string& id = match.candidates.front().filmId;
                std::vector<std::string> notices;
                try {
                    const FilmSaved saved =
                        SaveFilmForWindow(video, id, options.settings, options.makeThumbnail,
                                          notices, matcher.KnownDetails(id), stop);
                    ++summary.accepted;
                    observer.Saved(saved, notices);
                } catch (const std::exception& failure) {
                    // A stop during the save ends the run at once, with this film counted in no
                    // bucket.
                    if (stop.stop_requested()) {
                        summary.stopped = true;
                        observer.Finished(summary);
                        return;
                    }
                    ++summary.saveFailed;
                    observer.SaveFailed(toMatch[i], failure.what());
                }
                break;
            }
            case MatchDecision::kReview:
                ++summary.review;
                observer.Doubtful({toMatch[i], std::move(match)});
                break;
            // The observer is not told of films with no match.
            case MatchDecision::kNone:
                ++summary.none;
                break;
        }
    }
    observer.Finished(summary);
}

}  // namespace cineshelf
